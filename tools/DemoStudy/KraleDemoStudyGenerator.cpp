// Command line: writes the synthetic RT demo study (CT, RT structure set, RT dose) to a folder.
#include "DemoStudyGenerator.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <iostream>

namespace
{
  // Turns the command line into one call of Generate, followed by PrintSummary if it was asked
  // for. The exit code tells scripts the outcome: 0 for success, 1 for an exception during the
  // work, 2 for a wrong command line. Only the JSON goes to standard output; usage, timing and
  // errors go to standard error, so the summary can be piped.
  int Usage(const char* program)
  {
    std::cerr
        << "Usage: " << program << " [--summary] [--threads N] OUTPUT_DIR\n"
        << "Writes a synthetic thorax RT study (120 CT slices, an RT structure set and an\n"
        << "RT dose) into OUTPUT_DIR. The files are the same on every run.\n"
        << "  --summary    print the study's UIDs and sizes as JSON on standard output\n"
        << "  --threads N  number of threads writing CT slices (default: one per core, max 8)\n";
    return 2;
  }
} // namespace

int main(int argc, char** argv)
{
  bool summary = false;
  unsigned threads = 0;
  const char* folder = nullptr;
  for (int i = 1; i < argc; i++)
  {
    if (std::strcmp(argv[i], "--summary") == 0)
    {
      summary = true;
    }
    else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
    {
      // The increment consumes the number, so the loop does not take it for the folder. When
      // --threads is the last argument, this branch is not entered and the next one prints the
      // usage.
      threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    }
    else if (argv[i][0] == '-' || folder != nullptr)
    {
      // Reached by an unknown option and also by a second folder.
      return Usage(argv[0]);
    }
    else
    {
      folder = argv[i];
    }
  }
  if (folder == nullptr)
  {
    return Usage(argv[0]);
  }

  try
  {
    // The steady clock is not affected by changes of the system time.
    const auto start = std::chrono::steady_clock::now();
    KraleDemo::DemoStudyGenerator::Generate(folder, threads);
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    if (summary)
    {
      KraleDemo::DemoStudyGenerator::PrintSummary(std::cout);
    }
    std::cerr << "Demo study written to " << folder << " in " << elapsed.count() << " s\n";
    return 0;
  }
  catch (const std::exception& e)
  {
    std::cerr << "KraleDemoStudyGenerator: " << e.what() << "\n";
    return 1;
  }
}
