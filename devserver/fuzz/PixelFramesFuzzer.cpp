// libFuzzer target: DICOM bytes as a stored file holds them, read as the routes read their file,
// through the pixel-data reader and the frame handling of every image route (rendered images,
// web-viewer JPEG, raw frames, frame list).
#include "common/HttpError.h"
#include "dicom/DicomFileLoader.h"
#include "http/ImageRoutes.h"
#include "http/WebViewerRoutes.h"
#include "images/PixelDataReader.h"
#include "images/RenderedImage.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace KraleDevServer;

namespace
{
  // The bytes as a file in memory, which the routes' loader opens by its name.
  class MemoryFile
  {
  public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(memfd_create("dicom", MFD_CLOEXEC))
    {
      if (fd_ < 0 || write(fd_, data, size) != static_cast<ssize_t>(size))
        __builtin_trap();
      path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    const std::string& GetPath() const { return path_; }

  private:
    int fd_;
    std::string path_;
  };

  std::unique_ptr<DcmFileFormat> Load(const MemoryFile& bytes)
  {
    std::string error;
    return DicomFileLoader::LoadFile(error, bytes.GetPath(), false);
  }

  // The frames a client would ask for: the first, the last, and one past the end.
  void RenderEachKind(const MemoryFile& bytes, unsigned int frame)
  {
    const char* kinds[] = {"preview", "image-uint16", "image-int16"};
    for (const char* kind : kinds)
    {
      // Each route parses its own copy: decompression changes the data set in place.
      std::unique_ptr<DcmFileFormat> file = Load(bytes);
      if (!file)
        return;
      try
      {
        RenderedImage image;
        ImageRoutes::RenderFrame(image, *file->getDataset(), kind, frame);
      }
      catch (const HttpError&)
      {
      }
    }
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const MemoryFile bytes(data, size);
  std::unique_ptr<DcmFileFormat> file = Load(bytes);
  if (!file)
    return 0;

  unsigned int frames = 0;
  try
  {
    const PixelDataReader reader(*file->getDataset());
    frames = reader.GetFrameCount();
    // The raw frames route and the frame list read every frame the reader reports.
    if (reader.GetAllFrames().size() != reader.GetFrameSize() * frames)
      __builtin_trap();
    WebViewerRoutes::Encode(reader, frames - 1, 50);
  }
  catch (const HttpError&)
  {
  }

  RenderEachKind(bytes, 0);
  if (frames > 1)
    RenderEachKind(bytes, frames - 1);
  RenderEachKind(bytes, frames);
  return 0;
}
