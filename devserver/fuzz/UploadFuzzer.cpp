// libFuzzer target: an uploaded file through the store of the DICOM folder (the depth check,
// DCMTK's parse, the summary the index keeps, the write); an upload that fails leaves no file
// behind, and one stored can be deleted again.
#include "DicomFuzzInput.h"
#include "common/HttpError.h"
#include "dicom/DicomFileLoader.h"
#include "dicom/DicomIndex.h"
#include "dicom/DicomStore.h"
#include "dicom/InstanceSummary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace KraleDevServer;
namespace fs = std::filesystem;

namespace
{
  const fs::path& GetFolder()
  {
    static const fs::path folder = []
    {
      char name[] = "/tmp/krale-upload-fuzz-XXXXXX";
      if (mkdtemp(name) == nullptr)
        __builtin_trap();
      DicomFileLoader::RegisterCodecs();
      return fs::path(name);
    }();
    return folder;
  }

  size_t CountFiles(const fs::path& folder)
  {
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
      count += entry.is_regular_file() ? 1 : 0;
    return count;
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const fs::path& folder = GetFolder();
  const std::string bytes =
      FuzzInput::AsPart10(std::string(reinterpret_cast<const char*>(data), size));
  DicomIndex index;
  DicomStore store(index, folder.string());
  InstanceSummary summary;
  bool stored = false;
  try
  {
    stored = store.Store(summary, bytes) == DicomStore::StoreResult_Success;
  }
  catch (const HttpError& e)
  {
    if (e.GetStatus() != 400)
      __builtin_trap();
  }
  if (!stored && CountFiles(folder) != 0)
    __builtin_trap(); // a refused upload left a file
  if (stored)
  {
    if (summary.sopInstanceUid.empty() || !index.HasInstance(summary.GetInstanceId()))
      __builtin_trap();
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    fs::remove_all(entry.path());
  return 0;
}
