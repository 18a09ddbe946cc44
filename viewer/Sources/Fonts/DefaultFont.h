// The viewer's font, embedded in the module at build time: DejaVu Sans (Debian's
// fonts-dejavu-core; its licence is named in the README).
#pragma once

#include <string>

namespace VelkoraKrale
{
  namespace DefaultFont
  {
    // The bytes of the TrueType file.
    void GetTrueType(std::string& target);
  } // namespace DefaultFont
} // namespace VelkoraKrale
