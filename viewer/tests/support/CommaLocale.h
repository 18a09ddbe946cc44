// A comma-decimal locale for the duration of a test, for the checks that numbers are read the
// same whatever the process locale is.
#pragma once

#include <boost/filesystem.hpp>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <string>

#include <sys/wait.h>

namespace VelkoraKrale
{
  namespace TestSupport
  {
    class CommaDecimalPoint : public std::numpunct<char>
    {
    protected:
      char do_decimal_point() const override { return ','; }
    };

    // A locale whose decimal point is a comma, compiled into a temporary folder: a parser that
    // follows the process locale reads "1.5" as 1 under it.
    class CommaLocale
    {
    private:
      std::string folder_;
      bool active_;

    public:
      CommaLocale() : active_(false)
      {
        char pattern[] = "/tmp/krale-locale-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
        {
          return;
        }
        folder_ = pattern;
        std::ofstream(folder_ + "/comma") << "LC_NUMERIC\ndecimal_point \"<U002C>\"\n"
                                             "thousands_sep \"<U002E>\"\ngrouping 3;3\n"
                                             "END LC_NUMERIC\n";
        const std::string command = "localedef -c -i " + folder_ + "/comma -f ANSI_X3.4-1968 " +
                                    folder_ + "/xx_XX >/dev/null 2>&1";
        // Exit status 1: written, with warnings about the categories left out.
        const int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        {
          return;
        }
        setenv("LOCPATH", folder_.c_str(), 1);
        active_ = (std::setlocale(LC_ALL, "xx_XX") != nullptr);
        if (active_)
        {
          // The C++ streams get a comma too. Not by the locale's name: glibc's newlocale leaks
          // the LOCPATH it was given, which the leak checker would report.
          std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
        }
      }

      ~CommaLocale()
      {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        if (!folder_.empty())
        {
          boost::system::error_code ignored;
          boost::filesystem::remove_all(folder_, ignored);
        }
      }

      bool IsActive() const { return active_; }
    };
  } // namespace TestSupport
} // namespace VelkoraKrale
