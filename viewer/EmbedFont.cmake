# Writes OUTPUT, a C++ source defining DefaultFont::GetTrueType over the bytes of the TrueType
# file INPUT, so that the module carries its font without a file system.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated from ${name} by viewer/EmbedFont.cmake: do not edit.\n"
  "#include \"Fonts/DefaultFont.h\"\n\n"
  "namespace VelkoraKrale\n{\n"
  "  namespace\n  {\n"
  "    const unsigned char DATA[] = {${bytes}};\n"
  "  }\n\n"
  "  void DefaultFont::GetTrueType(std::string& target)\n  {\n"
  "    target.assign(reinterpret_cast<const char*>(DATA), ${size});\n"
  "  }\n"
  "}\n")
