// The module's start-up check that decimal numbers are read right under the browser's locale.
#pragma once

namespace VelkoraKrale
{
  namespace LocaleCheck
  {
    // Reads "1.3671875\-1.3671875" as a number list, and PixelSpacing 1.2\-1.5 from a DICOMweb
    // document (the 1.2 a single-precision constant) through a tag map back into numbers; both
    // must give their values within the default tolerance. Otherwise the viewer would place
    // every slice wrongly: ErrorCode_InternalError "Error in the locale settings, giving up".
    void Run();
  } // namespace LocaleCheck
} // namespace VelkoraKrale
