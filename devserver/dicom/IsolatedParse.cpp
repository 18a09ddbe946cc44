// Parses a DICOM file once in a child process with limits on memory and time, so that whatever
// DCMTK's parser does with a hostile file (a crash, an endless loop, gigabytes of allocations),
// the server goes on; only a file that passed is then parsed by the server itself.
#include "dicom/IsolatedParse.h"

#include "dicom/DicomFileLoader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The sanitizers reserve terabytes of address space, which an address-space limit would refuse.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KRALE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KRALE_SANITIZED 1
#endif
#endif

namespace KraleDevServer
{
  namespace
  {
    // Codes of the child's own, apart from those of a sanitizer's report (1) or of a shell
    // (126...). Out of memory is not a refusal that the server may try again without a limit.
    const int EXIT_PARSED = 70;
    const int EXIT_REFUSED = 71;
    const int EXIT_OUT_OF_MEMORY = 72;

    // The address space the process holds now, from /proc/self/statm (0 when unknown).
    size_t GetAddressSpace()
    {
      unsigned long pages = 0;
      FILE* statm = std::fopen("/proc/self/statm", "r");
      if (statm == nullptr)
        return 0;
      if (std::fscanf(statm, "%lu", &pages) != 1)
        pages = 0;
      std::fclose(statm);
      return static_cast<size_t>(pages) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    }

    [[noreturn]] void RunChild(const std::function<bool()>& parse, unsigned int seconds,
                               size_t addressSpace)
    {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const rlimit noCore = {0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      const rlimit cpu = {seconds, seconds};
      ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef KRALE_SANITIZED
      if (addressSpace > 0)
      {
        const rlimit memory = {addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &memory);
      }
#else
      (void)addressSpace;
#endif
      int result = EXIT_OUT_OF_MEMORY;
      try
      {
        result = parse() ? EXIT_PARSED : EXIT_REFUSED;
      }
      catch (...)
      {
      }
      // No destructors, no exit handlers: they belong to the server.
      ::_exit(result);
    }
  } // namespace

  bool IsolatedParse::Survives(std::string& error, const std::string& path,
                               bool stopBeforePixelData)
  {
    return Run(error,
               [&]()
               {
                 std::string reason;
                 if (DicomFileLoader::LoadFile(reason, path, stopBeforePixelData) != nullptr)
                   return true;
                 if (reason == OFCondition(EC_MemoryExhausted).text())
                   throw std::bad_alloc();
                 return false;
               });
  }

  bool IsolatedParse::Run(std::string& error, const std::function<bool()>& parse,
                          unsigned int seconds, size_t memoryAllowance)
  {
    error.clear();
    const size_t addressSpace = GetAddressSpace();
    const pid_t child = ::fork();
    if (child < 0)
    {
      error = std::string("cannot start the parse that checks it: ") + std::strerror(errno);
      return false;
    }
    if (child == 0)
      RunChild(parse, seconds, addressSpace == 0 ? 0 : addressSpace + memoryAllowance);

    // Most files take a few milliseconds: the first checks come soon.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::chrono::microseconds pause(50);
    int status = 0;
    for (;;)
    {
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child)
        break;
      if (done < 0 && errno != EINTR)
      {
        error = std::string("cannot follow the parse that checks it: ") + std::strerror(errno);
        return false;
      }
      if (std::chrono::steady_clock::now() > deadline)
      {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
        error = "DCMTK could not parse it within " + std::to_string(seconds) + " s";
        return false;
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }

    if (WIFEXITED(status) &&
        (WEXITSTATUS(status) == EXIT_PARSED || WEXITSTATUS(status) == EXIT_REFUSED))
      return true;
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
      error = "DCMTK could not parse it within " + std::to_string(seconds) + " s of processor time";
    else if (WIFSIGNALED(status))
      error = std::string("DCMTK's parser crashed on it (") + ::strsignal(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status) && WEXITSTATUS(status) == EXIT_OUT_OF_MEMORY)
      error =
          "DCMTK's parser needs more than " + std::to_string(memoryAllowance >> 20) + " MB for it";
    else
      error = "DCMTK's parser crashed on it (exit code " + std::to_string(WEXITSTATUS(status)) +
              ")"; // a sanitizer's report, for one
    return false;
  }
} // namespace KraleDevServer
