// The platform's character-set converter behind one function: Boost.Locale natively, tables of
// our own for the single-byte character sets in the WebAssembly build.
#pragma once

#include <string>

namespace Velkora
{
  namespace CharsetConverter
  {
    // Converts `source`, written in `charset` (a name of Toolbox::GetCharsetName), to UTF-8,
    // skipping the input that cannot be converted. False if this build cannot convert from that
    // character set at all; `error` then says why and `target` is empty.
    bool ConvertToUtf8(std::string& target, std::string& error, const std::string& source,
                       const char* charset);
  } // namespace CharsetConverter
} // namespace Velkora
