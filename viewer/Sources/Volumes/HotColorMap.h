// The dose colour map: black through red and yellow to white, 256 RGB entries.
#pragma once

#include <string>

namespace VelkoraKrale
{
  namespace HotColorMap
  {
    // 768 bytes: red, green and blue of entry 0, then of entry 1, ...
    void Generate(std::string& target);
  } // namespace HotColorMap
} // namespace VelkoraKrale
