// The platform's character-set converter of the native build: Boost.Locale, which reaches the C
// library's iconv first and ICU for the character sets iconv does not know (JIS, ISO-IR-149).
#include "Toolbox/CharsetConverter.h"

#include <boost/locale/encoding.hpp>

namespace Velkora
{
  namespace CharsetConverter
  {
    bool ConvertToUtf8(std::string& target, std::string& error, const std::string& source,
                       const char* charset)
    {
      target.clear();
      error.clear();
      try
      {
        target = boost::locale::conv::to_utf<char>(source, charset, boost::locale::conv::skip);
        return true;
      }
      catch (const std::exception& e)
      {
        target.clear();
        error = e.what();
        return false;
      }
    }
  } // namespace CharsetConverter
} // namespace Velkora
