// The module's start-up check of decimal number reading, under the C and a comma locale.
#include "ApplicationModel/LocaleCheck.h"

#include "support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LocaleCheck, PassesInTheCLocale)
{
  EXPECT_NO_THROW(VelkoraKrale::LocaleCheck::Run());
}

TEST(LocaleCheck, PassesUnderACommaDecimalLocale)
{
  VelkoraKrale::TestSupport::CommaLocale locale;
  if (!locale.IsActive())
  {
    GTEST_SKIP() << "localedef could not build a comma-decimal locale (package locales)";
  }
  ASSERT_EQ(1.0, std::strtod("1.5", nullptr)) << "the locale under test must break strtod";
  EXPECT_NO_THROW(VelkoraKrale::LocaleCheck::Run());
}
