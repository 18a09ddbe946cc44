// Parses a DICOM file once in a child process with limits on memory and time, so that whatever
// DCMTK's parser does with a hostile file (a crash, an endless loop, gigabytes of allocations),
// the server goes on; only a file that passed is then parsed by the server itself.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace KraleDevServer
{
  class IsolatedParse
  {
  public:
    // The child's limits: CPU and wall-clock seconds, and the memory it may add to the server's.
    static const unsigned int TIME_LIMIT_SECONDS = 20;
    static const size_t MEMORY_ALLOWANCE = size_t(1) << 30;

    // True when the child's parse ended, well or not (the server's own parse then says why it
    // failed); false, with the reason in `error`, when the child crashed or exceeded a limit.
    // `stopBeforePixelData` as for DicomFileLoader::LoadFile.
    static bool Survives(std::string& error, const std::string& path, bool stopBeforePixelData);

    // Runs `parse` in a child process within the limits. True when it returned (true or false);
    // false with the reason in `error` when it crashed, ran out of memory or of time.
    static bool Run(std::string& error, const std::function<bool()>& parse,
                    unsigned int seconds = TIME_LIMIT_SECONDS,
                    size_t memoryAllowance = MEMORY_ALLOWANCE);
  };
} // namespace KraleDevServer
