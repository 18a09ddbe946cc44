// Build-time generator of the source that holds the embedded files as byte arrays.
// Usage: EmbedResources OUTPUT.cpp FILE...  (the files in the order of FileResourceId)
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
  bool ReadWholeFile(std::string& target, const std::string& path)
  {
    std::ifstream f(path.c_str(), std::ios::in | std::ios::binary);
    if (!f)
    {
      return false;
    }

    std::ostringstream content;
    content << f.rdbuf();
    target = content.str();
    return !f.bad();
  }

  void WriteArray(std::ostream& out, size_t index, const std::string& content)
  {
    // A zero-length array is not C++: an empty file still gets one unused byte.
    out << "    const unsigned char FILE_" << index << "[" << (content.empty() ? 1 : content.size())
        << "] = {";
    if (content.empty())
    {
      out << "0";
    }

    char number[8];
    for (size_t i = 0; i < content.size(); i++)
    {
      if (i % 20 == 0)
      {
        out << "\n      ";
      }
      snprintf(number, sizeof(number), "%u,", static_cast<unsigned char>(content[i]));
      out << number;
    }
    out << "\n    };\n\n";
  }
} // namespace

int main(int argc, char** argv)
{
  if (argc < 3)
  {
    std::cerr << "Usage: " << argv[0] << " OUTPUT.cpp FILE..." << std::endl;
    return 1;
  }

  const std::string output(argv[1]);
  std::vector<std::string> paths(argv + 2, argv + argc);
  std::vector<size_t> sizes;

  std::ostringstream source;
  source << "// Generated at build time by EmbedResources from the served files; do not edit.\n"
         << "#include \"EmbeddedResources.h\"\n\n"
         << "namespace EmbeddedResources\n{\n  namespace\n  {\n";

  for (size_t i = 0; i < paths.size(); i++)
  {
    std::string content;
    if (!ReadWholeFile(content, paths[i]))
    {
      std::cerr << "EmbedResources: cannot read " << paths[i] << std::endl;
      return 1;
    }

    source << "    // " << paths[i] << "\n";
    WriteArray(source, i, content);
    sizes.push_back(content.size());
  }

  source << "  } // namespace\n\n  namespace Internals\n  {\n"
         << "    extern const size_t FILE_RESOURCES_COUNT = " << paths.size() << ";\n\n"
         << "    extern const unsigned char* const FILE_RESOURCES_BUFFERS[] = {";
  for (size_t i = 0; i < paths.size(); i++)
  {
    source << (i == 0 ? "" : ", ") << "FILE_" << i;
  }
  source << "};\n\n    extern const size_t FILE_RESOURCES_SIZES[] = {";
  for (size_t i = 0; i < sizes.size(); i++)
  {
    source << (i == 0 ? "" : ", ") << sizes[i];
  }
  source << "};\n  } // namespace Internals\n} // namespace EmbeddedResources\n";

  // Written aside then renamed, so that a failed run never leaves a truncated source behind.
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary.c_str(), std::ios::out | std::ios::binary | std::ios::trunc);
    out << source.str();
    out.close();
    if (!out)
    {
      std::cerr << "EmbedResources: cannot write " << temporary << std::endl;
      return 1;
    }
  }

  if (std::rename(temporary.c_str(), output.c_str()) != 0)
  {
    std::cerr << "EmbedResources: cannot rename " << temporary << " to " << output << std::endl;
    return 1;
  }

  return 0;
}
