#!/usr/bin/env python3
"""The layout checks, on the targets that CMake wrote (layout-targets.txt, see LayoutTargets.cmake).

  CheckLayout.py includes SOURCE_DIR TARGETS_FILE...
      Every include of a project file must reach a file of the including file's own target or of
      a target that its link line exposes to it (directly, or through its PUBLIC and INTERFACE
      links); no target links in a cycle; framework headers are included by their path from
      framework/ ("Logging/Logging.h"), never bare or through "../".
  CheckLayout.py test-sources SOURCE_DIR TARGETS_FILE...
      Every test, benchmark and fuzzing source (*/tests/*.cpp, */benchmarks/*.cpp, */fuzz/*.cpp)
      is built by a target of one of the configurations given.

A TARGETS_FILE that does not exist (a configuration that was not built) is skipped.
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

CPP_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
GENEX_LINK_ONLY = re.compile(r"^\$<LINK_ONLY:([^$<>]+)>$")


class Target:
    def __init__(self, name, kind):
        self.name = name
        self.kind = kind
        self.dir = ""
        self.sources = []
        self.includes = []
        self.links = []       # the target's own link line
        self.interface = []   # what its users get (LINK_ONLY entries are link-only)


def read_targets(path):
    targets = {}
    options = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition(" ")
            if key == "option":
                name, _, state = value.partition(" ")
                options[name] = state == "ON"
            elif key == "target":
                name, _, kind = value.partition(" ")
                current = targets[name] = Target(name, kind)
            elif current is None or not value or value.startswith("::@"):
                continue
            elif key == "dir":
                current.dir = value
            elif key == "source":
                if not value.startswith("$<"):
                    current.sources.append(os.path.normpath(os.path.join(current.dir, value)))
            elif key == "include":
                if not value.startswith("$<"):
                    current.includes.append(os.path.normpath(value))
            elif key in ("link", "interface"):
                (current.links if key == "link" else current.interface).append(value)
    return targets, options


def project_name(entry, targets):
    """The project target named by a link entry, or None (third-party, flags, expressions)."""
    name = entry.split("::@")[0]
    return name if name in targets else None


def exposed(targets, name):
    """The targets whose headers `name`'s own sources may include: itself, its link line, and
    what those pass on to their users, transitively (PUBLIC and INTERFACE, not PRIVATE)."""
    seen = {name}
    stack = []
    own = targets[name]
    # A header-only target's own headers use what it passes on.
    for entry in own.interface if own.kind == "INTERFACE_LIBRARY" else own.links:
        dep = project_name(entry, targets)
        if dep and dep not in seen:
            seen.add(dep)
            stack.append(dep)
    while stack:
        for entry in targets[stack.pop()].interface:
            if GENEX_LINK_ONLY.match(entry):
                continue
            dep = project_name(entry, targets)
            if dep and dep not in seen:
                seen.add(dep)
                stack.append(dep)
    return seen


def link_cycle(targets):
    """A cycle of the project's link lines (private links included), as a list, or None."""
    graph = {}
    for name, target in targets.items():
        deps = set()
        for entry in target.links + target.interface:
            m = GENEX_LINK_ONLY.match(entry)
            dep = project_name(m.group(1) if m else entry, targets)
            if dep and dep != name:
                deps.add(dep)
        graph[name] = sorted(deps)
    state = {}
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for dep in graph[node]:
            if state.get(dep) == 1:
                return path[path.index(dep):] + [dep]
            if dep not in state:
                found = visit(dep)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def source_files(source_dir):
    try:
        out = subprocess.run(["git", "-C", source_dir, "ls-files", "--cached", "--others",
                              "--exclude-standard"], check=True, capture_output=True, text=True)
        return [os.path.join(source_dir, p) for p in out.stdout.splitlines()
                if os.path.isfile(os.path.join(source_dir, p))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for root, dirs, names in os.walk(source_dir):
            dirs[:] = [d for d in dirs if d not in (".git", "build", "node_modules")]
            files += [os.path.join(root, n) for n in names]
        return files


class Owners:
    """Which targets a file belongs to. A source belongs to the targets that list it; a header
    that no target lists belongs to the libraries that list a source of its folder (to the
    executables when no library does: nothing links an executable). A header-only target owns
    its listed headers, or else the folders it puts on the include path."""

    def __init__(self, targets, source_dir):
        self.by_file = defaultdict(set)
        self.libraries_by_dir = defaultdict(set)
        self.executables_by_dir = defaultdict(set)
        self.libraries = {name for name, t in targets.items() if t.kind != "EXECUTABLE"}
        for name, target in targets.items():
            by_dir = (self.executables_by_dir if target.kind == "EXECUTABLE"
                      else self.libraries_by_dir)
            for source in target.sources:
                self.by_file[source].add(name)
                by_dir[os.path.dirname(source)].add(name)
            if target.kind == "INTERFACE_LIBRARY" and not target.sources:
                for include in target.includes:
                    self.libraries_by_dir[include].add(name)

    def users_of(self, path):
        """The targets whose rules a file follows: for a header, every target of its folder."""
        if path in self.by_file:
            return self.by_file[path]
        if not path.endswith((".h", ".hpp")):
            return set()
        directory = os.path.dirname(path)
        return self.libraries_by_dir.get(directory, set()) | self.executables_by_dir.get(
            directory, set())

    def of(self, path):
        """The libraries that provide a header; none for a header of programs only (nothing can
        link a program, so its link lines say nothing of who may use its headers)."""
        if path in self.by_file:
            return {name for name in self.by_file[path] if name in self.libraries}
        if not path.endswith((".h", ".hpp")):
            return set()  # a source of no target of this configuration
        return self.libraries_by_dir.get(os.path.dirname(path), set())


def resolve(including, quote, name, roots):
    if quote == '"':
        candidate = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(candidate):
            return candidate
    for root in roots:
        candidate = os.path.normpath(os.path.join(root, name))
        if os.path.isfile(candidate):
            return candidate
    return None


def check_includes(source_dir, targets_files):
    problems = []
    framework = os.path.join(source_dir, "framework") + os.sep
    for targets_file in targets_files:
        targets, _ = read_targets(targets_file)
        cycle = link_cycle(targets)
        if cycle:
            problems.append("%s: link cycle: %s" % (targets_file, " -> ".join(cycle)))
        owners = Owners(targets, source_dir)
        roots = sorted({inc for t in targets.values() for inc in t.includes
                        if inc.startswith(source_dir + os.sep)})
        exposure = {}
        folders = {name: {os.path.dirname(s) for s in t.sources} for name, t in targets.items()}
        for path in sorted(set(owners.by_file) | set(source_files(source_dir))):
            if not path.endswith(CPP_SUFFIXES) or not path.startswith(source_dir + os.sep):
                continue
            users = owners.users_of(path)
            if not users or not os.path.isfile(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.readlines()
            for number, line in enumerate(lines, 1):
                m = INCLUDE_RE.match(line)
                if not m:
                    continue
                quote, name = m.groups()
                included = resolve(path, quote, name, roots)
                if included is None or not included.startswith(source_dir + os.sep):
                    continue
                where = "%s:%d" % (os.path.relpath(path, source_dir), number)
                if included.startswith(framework) and name != included[len(framework):]:
                    problems.append('%s: include "%s" as "%s" (framework headers by their path '
                                    "from framework/)" % (where, name, included[len(framework):]))
                providers = owners.of(included)
                if not providers:
                    continue
                allowed = False
                for user in users:
                    if os.path.dirname(included) in folders[user]:
                        allowed = True  # a file of its own folder
                        break
                    if user not in exposure:
                        exposure[user] = exposed(targets, user)
                    if providers & exposure[user]:
                        allowed = True
                        break
                if not allowed:
                    problems.append("%s: includes %s of %s, which the link line of %s does not "
                                    "give it" % (where, os.path.relpath(included, source_dir),
                                                 "/".join(sorted(providers)),
                                                 "/".join(sorted(users))))
    return problems


TEST_SOURCE_RE = re.compile(r"(^|/)(tests|benchmarks|fuzz)/.*\.(cpp|cc|c)$")
FUZZER_RE = re.compile(r"krale_add_[a-z_]*fuzzer\(\s*([A-Za-z0-9_]+)")


def check_test_sources(source_dir, targets_files):
    built = set()
    # A benchmark counts only when every configuration builds benchmarks: one that leaves them
    # out (the sanitizer build) cannot tell its own from forgotten ones.
    benchmarks = True
    for targets_file in targets_files:
        targets, options = read_targets(targets_file)
        benchmarks &= options.get("KRALE_BUILD_BENCHMARKS", False)
        for target in targets.values():
            built.update(target.sources)
    files = source_files(source_dir)
    # The fuzzing configuration is a build of its own: its targets are its registrations.
    for path in files:
        if path.endswith(os.sep + os.path.join("fuzz", "CMakeLists.txt")):
            with open(path, encoding="utf-8") as f:
                for name in FUZZER_RE.findall(f.read()):
                    built.add(os.path.join(os.path.dirname(path), name + ".cpp"))
    problems = []
    for path in sorted(files):
        relative = os.path.relpath(path, source_dir)
        if not TEST_SOURCE_RE.search(relative) or path in built:
            continue
        benchmark = "/benchmarks/" in "/" + relative or re.search(r"Benchmarks(Wasm)?\.cpp$",
                                                                 relative)
        if benchmark and not benchmarks:
            continue
        problems.append("%s: no target builds this test source" % relative)
    return problems


def main():
    if len(sys.argv) < 4 or sys.argv[1] not in ("includes", "test-sources"):
        print(__doc__)
        return 2
    source_dir = os.path.realpath(sys.argv[2])
    targets_files = [p for p in sys.argv[3:] if os.path.isfile(p)]
    missing = [p for p in sys.argv[3:] if not os.path.isfile(p)]
    if not targets_files:
        print("CheckLayout: none of the target lists exists: %s" % " ".join(sys.argv[3:]))
        return 1
    check = check_includes if sys.argv[1] == "includes" else check_test_sources
    # A fault seen in both configurations is told once.
    problems = list(dict.fromkeys(check(source_dir, targets_files)))
    for problem in problems:
        print(problem)
    print("CheckLayout %s: %d problem(s), configurations: %s"
          % (sys.argv[1], len(problems), " ".join(targets_files)))
    if problems and missing and sys.argv[1] == "test-sources":
        # Without a configuration, the sources that only it builds cannot be told from the
        # forgotten ones (the test groups' check fails when that configuration is missing
        # without being left out on purpose).
        print("CheckLayout: not built, so not counted: %s" % " ".join(missing))
        return 0
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
