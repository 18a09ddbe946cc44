#!/usr/bin/env python3
"""Checks the copies of the viewer page's third-party scripts against the page's integrity digests.

Usage: CheckScriptIntegrity.py PAGE STAMP SRC=FILE...

Every <script> of PAGE that carries an integrity attribute must name one of the SRC addresses, and the
SHA-384 digest of that FILE must be the one the attribute states: the page then runs the same bytes from
its content network and from the plug-in's own copy. Each SRC must be named by the page. On success,
STAMP is written (the build's proof that the check ran on these files); on failure, nothing is written
and the exit status is 1.
"""
import base64
import hashlib
import re
import sys

SCRIPT_TAG = re.compile(r'<script\b[^>]*\bsrc="([^"]+)"[^>]*\bintegrity="([^"]+)"', re.S)


def digest(path):
    with open(path, 'rb') as f:
        return 'sha384-' + base64.b64encode(hashlib.sha384(f.read()).digest()).decode('ascii')


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    page, stamp = argv[1], argv[2]
    files = dict(pair.split('=', 1) for pair in argv[3:])
    with open(page, encoding='utf-8-sig') as f:
        # The fallback writes its tags from a script, with the closing tag escaped.
        text = f.read().replace('\\"', '"')

    failures = []
    named = set()
    for src, integrity in SCRIPT_TAG.findall(text):
        if src not in files:
            failures.append(f'{page}: the script {src} has an integrity digest but no pinned copy')
            continue
        named.add(src)
        actual = digest(files[src])
        if actual != integrity:
            failures.append(f'{files[src]} is not the file that {src} names: its digest is {actual}, '
                            f'the page expects {integrity}')
    for src in sorted(set(files) - named):
        failures.append(f'{page} names no script {src} with an integrity digest')

    if failures:
        for failure in failures:
            print('CheckScriptIntegrity: ' + failure, file=sys.stderr)
        return 1
    with open(stamp, 'w') as f:
        f.write('\n'.join(f'{src} {digest(files[src])}' for src in sorted(files)) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
