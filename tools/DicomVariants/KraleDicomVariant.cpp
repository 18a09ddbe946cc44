// Command line: rewrites a study the way other scanners and planning systems write DICOM.
#include "DicomVariantOptions.h"
#include "DicomVariantWriter.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
  KraleVariants::DicomVariantOptions options;
  std::string error;
  if (!options.Parse(error, std::vector<std::string>(argv + 1, argv + argc)))
  {
    std::cerr << error << "\n" << KraleVariants::DicomVariantOptions::GetUsage();
    return 2;
  }
  try
  {
    KraleVariants::DicomVariantWriter::Write(options);
    return 0;
  }
  catch (const std::exception& e)
  {
    std::cerr << "KraleDicomVariant: " << e.what() << "\n";
    return 1;
  }
}
