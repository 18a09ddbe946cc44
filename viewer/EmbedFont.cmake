# Writes OUTPUT, a C++ source holding the TrueType file INPUT compressed with gzip (the font is
# the largest part of the module otherwise) and its uncompressed size, for DefaultFont.cpp.
get_filename_component(name "${INPUT}" NAME)
set(compressed "${OUTPUT}.gz")
file(ARCHIVE_CREATE OUTPUT "${compressed}" PATHS "${INPUT}" FORMAT raw COMPRESSION GZip
  COMPRESSION_LEVEL 9)
file(SIZE "${INPUT}" uncompressedSize)
file(READ "${compressed}" hex HEX)
file(REMOVE "${compressed}")
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}"
  "// Generated from ${name} by viewer/EmbedFont.cmake: do not edit.\n"
  "#include \"Fonts/DefaultFontData.h\"\n\n"
  "namespace VelkoraKrale\n{\n"
  "  namespace DefaultFontData\n  {\n"
  "    const unsigned char GZIP[] = {${bytes}};\n"
  "    const size_t GZIP_SIZE = ${size};\n"
  "    const size_t TRUETYPE_SIZE = ${uncompressedSize};\n"
  "  }\n"
  "}\n")
