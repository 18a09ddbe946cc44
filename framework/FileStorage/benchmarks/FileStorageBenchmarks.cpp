// The storage area on disk against plain writes and reads of the same bytes: 10,000 attachments
// of 64 KiB each, created then read back. The "ratio" counter is storage time / plain time.
#include "FileStorage/FilesystemStorage.h"

#include "Toolbox/Toolbox.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace Velkora;

namespace
{
  // Times four phases in turn, each over all the files: create in the storage area, write plain
  // files, read from the storage area, read the plain files. Each read phase needs the files of
  // its own write phase, so the order matters. Scratch holds the UUIDs, the content and the
  // folders that the phases share.
  const int FILES = 10000;
  const size_t FILE_SIZE = 64 * 1024;

  // This clock is monotonic, so a change of the system time cannot distort a duration.
  typedef std::chrono::steady_clock Clock;

  double SecondsSince(const Clock::time_point& start)
  {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  void PlainWrite(const std::string& path, const std::string& content)
  {
    FILE* f = fopen(path.c_str(), "wb");
    // A short write stops the run, as times for incomplete files would make the ratios
    // meaningless.
    if (f == nullptr || fwrite(content.data(), 1, content.size(), f) != content.size())
    {
      abort();
    }
    fclose(f);
  }

  void PlainRead(std::string& content, const std::string& path)
  {
    FILE* f = fopen(path.c_str(), "rb");
    // The string needs its full size first, because fread writes straight into its memory.
    content.resize(FILE_SIZE);
    if (f == nullptr || fread(&content[0], 1, content.size(), f) != content.size())
    {
      abort();
    }
    fclose(f);
  }

  // Both sides in folders of their own below one scratch folder, removed afterwards.
  struct Scratch
  {
    boost::filesystem::path root_ =
        boost::filesystem::temp_directory_path() / ("storage-bench-" + Toolbox::GenerateUuid());
    std::vector<std::string> uuids_;
    std::string content_ = std::string(FILE_SIZE, 'x');

    // The UUIDs are drawn here so that their cost stays out of the timed loops.
    Scratch()
    {
      boost::filesystem::create_directories(root_ / "plain");
      for (int i = 0; i < FILES; i++)
      {
        uuids_.push_back(Toolbox::GenerateUuid());
      }
    }

    ~Scratch() { boost::filesystem::remove_all(root_); }

    std::string PlainPath(int i) const { return (root_ / "plain" / std::to_string(i)).string(); }
  };

  void BM_FilesystemStorageVersusPlainFiles(benchmark::State& state)
  {
    // Declared before the storage and so destroyed after it: the folders are deleted last.
    Scratch scratch;
    FilesystemStorage storage((scratch.root_ / "storage").string());
    std::string read;
    for (auto _ : state)
    {
      Clock::time_point start = Clock::now();
      for (int i = 0; i < FILES; i++)
      {
        storage.Create(scratch.uuids_[i], scratch.content_.data(), FILE_SIZE,
                       FileContentType_Dicom);
      }
      const double storageCreate = SecondsSince(start);

      start = Clock::now();
      for (int i = 0; i < FILES; i++)
      {
        PlainWrite(scratch.PlainPath(i), scratch.content_);
      }
      const double plainWrite = SecondsSince(start);

      start = Clock::now();
      for (int i = 0; i < FILES; i++)
      {
        // MoveToString is timed too, so that the bytes end up in a string, as they do with
        // PlainRead.
        storage.Read(scratch.uuids_[i], FileContentType_Dicom)->MoveToString(read);
      }
      const double storageRead = SecondsSince(start);

      start = Clock::now();
      for (int i = 0; i < FILES; i++)
      {
        PlainRead(read, scratch.PlainPath(i));
      }
      const double plainRead = SecondsSince(start);

      // UseManualTime takes the iteration time from this call. The plain phases are left out of
      // it.
      state.SetIterationTime(storageCreate + storageRead);
      // Seconds in total become microseconds per file: 2 s / 10,000 * 1e6 = 200.
      state.counters["create_us"] = storageCreate / FILES * 1e6;
      state.counters["plain_write_us"] = plainWrite / FILES * 1e6;
      state.counters["create_ratio"] = storageCreate / plainWrite;
      state.counters["read_us"] = storageRead / FILES * 1e6;
      state.counters["plain_read_us"] = plainRead / FILES * 1e6;
      state.counters["read_ratio"] = storageRead / plainRead;
    }
  }
} // namespace

// A single iteration, because a second one would create the same UUIDs again, which the storage
// refuses.
BENCHMARK(BM_FilesystemStorageVersusPlainFiles)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
