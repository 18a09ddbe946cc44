// The viewer's font, embedded in the module at build time, compressed: DejaVu Sans (Debian's
// fonts-dejavu-core; its licence is named in the README).
#pragma once

#include <string>

namespace VelkoraKrale
{
  namespace DefaultFont
  {
    // The bytes of the TrueType file (inflated anew at each call: the views load it once).
    // ErrorCode_InternalError if the embedded stream is damaged.
    void GetTrueType(std::string& target);
  } // namespace DefaultFont
} // namespace VelkoraKrale
