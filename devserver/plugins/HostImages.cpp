// The image handles of the plug-in interface, decoded with the framework's PNG and JPEG readers
// and with DCMTK for DICOM frames, encoded with the server's own PNG and JPEG encoders.
#include "plugins/HostImages.h"

#include "common/HttpError.h"
#include "dicom/DicomFileLoader.h"
#include "images/ImageEncoder.h"
#include "images/PixelDataReader.h"
#include "plugins/HostErrorCodes.h"
#include "plugins/PluginMemory.h"

#include "Core/VelkoraException.h"
#include "Images/ImageAccessor.h"
#include "Images/JpegReader.h"
#include "Images/PngReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <cstring>
#include <vector>

namespace KraleDevServer
{
  using namespace HostErrorCodes;

  namespace
  {
    // 0 for a format this server does not handle.
    unsigned int GetBytesPerPixel(VelkoraPluginPixelFormat format)
    {
      switch (format)
      {
      case VelkoraPluginPixelFormat_Grayscale8:
        return 1;
      case VelkoraPluginPixelFormat_Grayscale16:
      case VelkoraPluginPixelFormat_SignedGrayscale16:
        return 2;
      case VelkoraPluginPixelFormat_RGB24:
        return 3;
      case VelkoraPluginPixelFormat_RGBA32:
      case VelkoraPluginPixelFormat_BGRA32:
      case VelkoraPluginPixelFormat_Grayscale32:
      case VelkoraPluginPixelFormat_Float32:
        return 4;
      case VelkoraPluginPixelFormat_RGB48:
        return 6;
      case VelkoraPluginPixelFormat_Grayscale64:
        return 8;
      default:
        return 0;
      }
    }

    VelkoraPluginPixelFormat ToHostFormat(Velkora::PixelFormat format)
    {
      switch (format)
      {
      case Velkora::PixelFormat_Grayscale8:
        return VelkoraPluginPixelFormat_Grayscale8;
      case Velkora::PixelFormat_Grayscale16:
        return VelkoraPluginPixelFormat_Grayscale16;
      case Velkora::PixelFormat_SignedGrayscale16:
        return VelkoraPluginPixelFormat_SignedGrayscale16;
      case Velkora::PixelFormat_RGB24:
        return VelkoraPluginPixelFormat_RGB24;
      case Velkora::PixelFormat_RGBA32:
        return VelkoraPluginPixelFormat_RGBA32;
      case Velkora::PixelFormat_BGRA32:
        return VelkoraPluginPixelFormat_BGRA32;
      case Velkora::PixelFormat_Grayscale32:
        return VelkoraPluginPixelFormat_Grayscale32;
      case Velkora::PixelFormat_Float32:
        return VelkoraPluginPixelFormat_Float32;
      case Velkora::PixelFormat_RGB48:
        return VelkoraPluginPixelFormat_RGB48;
      case Velkora::PixelFormat_Grayscale64:
        return VelkoraPluginPixelFormat_Grayscale64;
      default:
        return VelkoraPluginPixelFormat_Unknown;
      }
    }

    // Bytes of a packed row, or false when width x bytes per pixel, or the whole image, would
    // not fit the 32-bit pitch and a reasonable allocation.
    bool ComputePackedPitch(uint32_t& pitch, VelkoraPluginPixelFormat format, uint32_t width,
                            uint32_t height)
    {
      // Computed in 64 bits: at most 8 bytes times a 32-bit width cannot overflow, and once the
      // row is known to fit 32 bits, neither can row times height. The limit is inclusive, so a
      // Grayscale8 image of 65536 x 65536, exactly 4294967296 bytes, passes. An unhandled format
      // has 0 bytes per pixel and is refused, while a zero width or height is accepted.
      const uint64_t bytes = GetBytesPerPixel(format);
      const uint64_t row = bytes * width;
      if (bytes == 0 || row > UINT32_MAX || row * height > (uint64_t(1) << 32))
        return false;
      pitch = static_cast<uint32_t>(row);
      return true;
    }
  } // namespace

  // What a handle points to: the plug-in's opaque pointer is the address of this record. Pixels
  // live either in `owned`, with packed rows, or in memory of the plug-in that only `buffer`
  // refers to.
  struct HostImages::Image
  {
    VelkoraPluginPixelFormat format = VelkoraPluginPixelFormat_Unknown;
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes from one row to the next. Equal to the packed row size for owned pixels, possibly
    // larger for an accessor.
    uint32_t pitch = 0;
    std::vector<uint8_t> owned; // empty for an accessor over the plug-in's own buffer
    // The first row, as reported to the plug-in. It points into `owned` when that is not empty, so
    // `owned` must not be resized once this is set. Null is possible for an image without pixels.
    void* buffer = nullptr;
  };

  // Takes no lock, so no other call may be running by now. Pixels behind accessors stay with the
  // plug-in, because only the records and their own vectors are released.
  HostImages::~HostImages()
  {
    for (Image* image : images_)
      delete image;
  }

  // Accessors count as well as images with pixels of their own. The number is a snapshot that
  // another thread can change as soon as the lock is released.
  size_t HostImages::CountLiveImages() const
  {
    std::lock_guard<std::mutex> lock(mutex_);
    return images_.size();
  }

  VelkoraPluginImage* HostImages::Add(std::unique_ptr<Image> image)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Inserted before the release: if the insertion throws, the unique_ptr still owns the image
    // and frees it.
    images_.insert(image.get());
    return reinterpret_cast<VelkoraPluginImage*>(image.release());
  }

  // Casts the untyped record to the structure that belongs to the service, so `params` must point
  // to exactly that type. A service number outside this list gives CODE_INTERNAL.
  int32_t HostImages::Invoke(int32_t service, const void* params)
  {
    switch (service)
    {
    case VelkoraPluginService_GetImagePixelFormat:
    case VelkoraPluginService_GetImageWidth:
    case VelkoraPluginService_GetImageHeight:
    case VelkoraPluginService_GetImagePitch:
    case VelkoraPluginService_GetImageBuffer:
      return GetInformation(service, *static_cast<const _VelkoraPluginGetImageInfo*>(params));
    case VelkoraPluginService_UncompressImage:
      return Uncompress(*static_cast<const _VelkoraPluginUncompressImage*>(params));
    case VelkoraPluginService_FreeImage:
      return Free(*static_cast<const _VelkoraPluginFreeImage*>(params));
    case VelkoraPluginService_CompressImage:
      return Compress(*static_cast<const _VelkoraPluginCompressImage*>(params));
    case VelkoraPluginService_CreateImage:
      return Create(*static_cast<const _VelkoraPluginCreateImage*>(params));
    case VelkoraPluginService_CreateImageAccessor:
      return CreateAccessor(*static_cast<const _VelkoraPluginCreateImageAccessor*>(params));
    case VelkoraPluginService_DecodeDicomImage:
      return DecodeDicom(*static_cast<const _VelkoraPluginDecodeDicomImage*>(params));
    default:
      return CODE_INTERNAL;
    }
  }

  // Answers five services from one record type. The service decides which of the three result
  // pointers is used, and only that one has to be set.
  int32_t HostImages::GetInformation(int32_t service, const _VelkoraPluginGetImageInfo& params)
  {
    // Held until the return, so that a concurrent Free cannot delete the image while its fields
    // are read.
    std::lock_guard<std::mutex> lock(mutex_);
    // The record's handle is const for the plug-in; the set holds what this object handed out.
    Image* image = const_cast<Image*>(reinterpret_cast<const Image*>(params.image));
    // The handle is only compared as an address here. It must not be dereferenced before this
    // test, since it may be stale or foreign.
    if (images_.count(image) == 0)
      return CODE_PARAMETER_OUT_OF_RANGE;

    if (service == VelkoraPluginService_GetImagePixelFormat)
    {
      if (params.resultPixelFormat == nullptr)
        return CODE_NULL_POINTER;
      *params.resultPixelFormat = image->format;
    }
    else if (service == VelkoraPluginService_GetImageBuffer)
    {
      if (params.resultBuffer == nullptr)
        return CODE_NULL_POINTER;
      *params.resultBuffer = image->buffer;
    }
    else
    {
      if (params.resultUint32 == nullptr)
        return CODE_NULL_POINTER;
      *params.resultUint32 = (service == VelkoraPluginService_GetImageWidth)    ? image->width
                             : (service == VelkoraPluginService_GetImageHeight) ? image->height
                                                                                : image->pitch;
    }
    return 0;
  }

  // Decodes a PNG or JPEG held in memory into an image with packed rows. The target is nulled
  // before decoding, so later failures leave no stale handle in it.
  int32_t HostImages::Uncompress(const _VelkoraPluginUncompressImage& params)
  {
    if (params.target == nullptr || (params.data == nullptr && params.size != 0))
      return CODE_NULL_POINTER;
    *params.target = nullptr;
    if (params.format != VelkoraPluginImageFormat_Png &&
        params.format != VelkoraPluginImageFormat_Jpeg)
      return CODE_PARAMETER_OUT_OF_RANGE;

    const std::string bytes(static_cast<const char*>(params.data), params.size);
    // Holds either reader through the common accessor type, so that the copy below is the same for
    // both formats. It must live until the rows are copied, because the pixels belong to the
    // reader.
    std::unique_ptr<Velkora::ImageAccessor> decoded;
    try
    {
      if (params.format == VelkoraPluginImageFormat_Png)
      {
        std::unique_ptr<Velkora::PngReader> reader(new Velkora::PngReader);
        reader->ReadFromMemory(bytes);
        decoded = std::move(reader);
      }
      else
      {
        std::unique_ptr<Velkora::JpegReader> reader(new Velkora::JpegReader);
        reader->ReadFromMemory(bytes);
        decoded = std::move(reader);
      }
    }
    catch (const Velkora::VelkoraException& e)
    {
      return e.GetErrorCode() == Velkora::ErrorCode_NotEnoughMemory ? CODE_NOT_ENOUGH_MEMORY
                                                                    : CODE_BAD_FILE_FORMAT;
    }

    std::unique_ptr<Image> image(new Image);
    image->format = ToHostFormat(decoded->GetFormat());
    image->width = decoded->GetWidth();
    image->height = decoded->GetHeight();
    // Also catches a decoded format that ToHostFormat does not know, since the unknown format has
    // 0 bytes per pixel.
    if (!ComputePackedPitch(image->pitch, image->format, image->width, image->height))
      return CODE_NOT_IMPLEMENTED;
    image->owned.resize(static_cast<size_t>(image->pitch) * image->height);
    // Copied row by row because the reader's pitch may include padding. With RGB24 and a width of
    // 5, the target rows are 15 bytes apart, while the source rows could be 16 apart.
    for (uint32_t y = 0; y < image->height; y++)
      memcpy(image->owned.data() + static_cast<size_t>(y) * image->pitch,
             static_cast<const uint8_t*>(decoded->GetConstBuffer()) +
                 static_cast<size_t>(y) * decoded->GetPitch(),
             image->pitch);
    // An image of zero width or height has no storage, and its buffer is reported as null.
    image->buffer = image->owned.empty() ? nullptr : image->owned.data();
    *params.target = Add(std::move(image));
    return 0;
  }

  // Removing the handle from the set is what claims the image: of two simultaneous calls with the
  // same handle, one erases it and goes on to delete, the other gets the error. The deletion can
  // then happen outside the lock, as no other call can find the image any more.
  int32_t HostImages::Free(const _VelkoraPluginFreeImage& params)
  {
    Image* image = reinterpret_cast<Image*>(params.image);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (images_.erase(image) == 0)
        return CODE_PARAMETER_OUT_OF_RANGE; // freed already, or never handed out
    }
    delete image;
    return 0;
  }

  // Copies the caller's pixels into a packed RenderedImage and passes that to the encoder. It is
  // static and touches no handle, so it needs no lock. `encoded` is assigned only on success.
  int32_t HostImages::Encode(std::string& encoded, VelkoraPluginImageFormat format,
                             VelkoraPluginPixelFormat pixelFormat, uint32_t width, uint32_t height,
                             uint32_t pitch, const void* buffer, uint8_t quality)
  {
    RenderedImage image;
    switch (pixelFormat)
    {
    case VelkoraPluginPixelFormat_Grayscale8:
      image.Allocate(RenderedFormat_Grayscale8, width, height);
      break;
    case VelkoraPluginPixelFormat_Grayscale16:
      image.Allocate(RenderedFormat_Grayscale16, width, height);
      break;
    case VelkoraPluginPixelFormat_RGB24:
      image.Allocate(RenderedFormat_Rgb24, width, height);
      break;
    default:
      return CODE_NOT_IMPLEMENTED;
    }
    const size_t row = static_cast<size_t>(width) * image.GetBytesPerPixel();
    // The pitch may exceed the packed row but not fall short of it: for RGB24 with a width of 100
    // the row is 300 bytes, so 304 is accepted and 299 refused. A null buffer is accepted only
    // when there are no bytes to copy.
    if (pitch < row || (buffer == nullptr && row * height != 0))
      return CODE_PARAMETER_OUT_OF_RANGE;
    // Reads just the packed part of each row, so the last row of the source needs no padding after
    // it.
    for (uint32_t y = 0; y < height; y++)
      memcpy(image.pixels.data() + y * row,
             static_cast<const uint8_t*>(buffer) + static_cast<size_t>(y) * pitch, row);

    try
    {
      // The quality is checked for JPEG only; a PNG request may carry any value. Other formats end
      // in the out-of-range code.
      if (format == VelkoraPluginImageFormat_Png)
        encoded = ImageEncoder::EncodePng(image);
      else if (format == VelkoraPluginImageFormat_Jpeg && quality >= 1 && quality <= 100)
        encoded = ImageEncoder::EncodeJpeg(image, quality);
      else
        return CODE_PARAMETER_OUT_OF_RANGE;
    }
    catch (const HttpError&)
    {
      return CODE_NOT_IMPLEMENTED; // 16-bit JPEG
    }
    return 0;
  }

  int32_t HostImages::Compress(const _VelkoraPluginCompressImage& params)
  {
    if (params.target == nullptr)
      return CODE_NULL_POINTER;
    std::string encoded;
    // Works on a raw buffer described by the record, not on an image handle. The target is written
    // only after the encoding succeeded.
    const int32_t code = Encode(encoded, params.imageFormat, params.pixelFormat, params.width,
                                params.height, params.pitch, params.buffer, params.quality);
    if (code != 0)
      return code;
    params.target->data = PluginMemory::Copy(encoded, true);
    params.target->size = static_cast<uint32_t>(encoded.size());
    return 0;
  }

  // Makes a blank image, all bytes zero, that the plug-in fills through its buffer. The pitch is
  // chosen here, always packed, so the plug-in has to ask for it or compute the same value.
  int32_t HostImages::Create(const _VelkoraPluginCreateImage& params)
  {
    if (params.target == nullptr)
      return CODE_NULL_POINTER;
    *params.target = nullptr;
    std::unique_ptr<Image> image(new Image);
    image->format = params.format;
    image->width = params.width;
    image->height = params.height;
    // The format and size are the caller's own choice here, so an unusable one is reported as a
    // bad parameter, whereas the decoding services answer that it is not implemented.
    if (!ComputePackedPitch(image->pitch, params.format, params.width, params.height))
      return CODE_PARAMETER_OUT_OF_RANGE;
    image->owned.assign(static_cast<size_t>(image->pitch) * image->height, 0);
    image->buffer = image->owned.empty() ? nullptr : image->owned.data();
    *params.target = Add(std::move(image));
    return 0;
  }

  // Wraps memory of the plug-in in a handle without copying it. That memory has to stay valid for
  // as long as the plug-in uses the handle's buffer, and freeing the handle does not release it.
  int32_t HostImages::CreateAccessor(const _VelkoraPluginCreateImageAccessor& params)
  {
    if (params.target == nullptr)
      return CODE_NULL_POINTER;
    *params.target = nullptr;
    // Used only as the lower bound for the caller's pitch, which is then stored unchanged, padding
    // included.
    uint32_t packed = 0;
    if (!ComputePackedPitch(packed, params.format, params.width, params.height) ||
        params.pitch < packed)
      return CODE_PARAMETER_OUT_OF_RANGE;
    // Null is acceptable only for an image without pixels, that is, with zero width or height.
    if (params.buffer == nullptr && packed != 0 && params.height != 0)
      return CODE_NULL_POINTER;
    std::unique_ptr<Image> image(new Image);
    image->format = params.format;
    image->width = params.width;
    image->height = params.height;
    image->pitch = params.pitch;
    image->buffer = params.buffer;
    *params.target = Add(std::move(image));
    return 0;
  }

  // Decodes one frame of a DICOM file held in memory. The file is loaded, PixelDataReader
  // decompresses it if needed and validates the layout, then the samples of the requested frame
  // are copied into a new image.
  int32_t HostImages::DecodeDicom(const _VelkoraPluginDecodeDicomImage& params)
  {
    if (params.target == nullptr || (params.data == nullptr && params.size != 0))
      return CODE_NULL_POINTER;
    *params.target = nullptr;

    std::string error;
    std::unique_ptr<DcmFileFormat> file = DicomFileLoader::LoadBuffer(
        error, std::string(static_cast<const char*>(params.data), params.size));
    if (!file)
      return CODE_BAD_FILE_FORMAT;

    // The reader can point into the data set's own bytes, so `file` must outlive it. Declaring it
    // after `file` ensures that it is destroyed first.
    std::unique_ptr<PixelDataReader> pixels;
    try
    {
      pixels.reset(new PixelDataReader(*file->getDataset()));
    }
    catch (const HttpError&)
    {
      return CODE_BAD_FILE_FORMAT;
    }
    // Frame numbers start at 0, so a file with 10 frames accepts 0 to 9. The check is needed here
    // because GetSample does none.
    if (params.frameIndex >= pixels->GetFrameCount())
      return CODE_PARAMETER_OUT_OF_RANGE;

    std::unique_ptr<Image> image(new Image);
    const unsigned int samples = pixels->GetSamplesPerPixel();
    const unsigned int bits = pixels->GetBitsAllocated();
    // Picks the format from samples, bits allocated and sign. Combinations without a branch, such
    // as signed 8-bit or signed 32-bit grayscale, are answered as not implemented. The allocated
    // bits decide, not the stored ones: 12-bit values in 16-bit words give a 16-bit format.
    if (samples == 1 && bits == 8 && !pixels->IsSigned())
      image->format = VelkoraPluginPixelFormat_Grayscale8;
    else if (samples == 1 && bits == 16)
      image->format = pixels->IsSigned() ? VelkoraPluginPixelFormat_SignedGrayscale16
                                         : VelkoraPluginPixelFormat_Grayscale16;
    else if (samples == 1 && bits == 32 && !pixels->IsSigned())
      image->format = VelkoraPluginPixelFormat_Grayscale32;
    else if (samples == 3 && bits == 8)
      image->format = VelkoraPluginPixelFormat_RGB24;
    else
      return CODE_NOT_IMPLEMENTED;

    image->width = pixels->GetWidth();
    image->height = pixels->GetHeight();
    if (!ComputePackedPitch(image->pitch, image->format, image->width, image->height))
      return CODE_NOT_IMPLEMENTED;
    image->owned.resize(static_cast<size_t>(image->pitch) * image->height);

    // The stored values, masked to the bits stored and sign-extended, in host byte order.
    const size_t count = static_cast<size_t>(image->width) * image->height;
    // Bytes per sample, not per pixel: 1 for RGB24, whose pixel takes 3.
    const unsigned int bytes = bits / 8;
    uint8_t* target = image->owned.data();
    // The target pointer advances by one sample at a time and never skips, which works because the
    // rows are packed: count x samples x bytes is exactly the size of `owned`. Samples of a pixel
    // are written next to each other, so color comes out interleaved.
    for (size_t p = 0; p < count; p++)
    {
      for (unsigned int s = 0; s < samples; s++, target += bytes)
      {
        // The narrowing casts below keep the two's complement bits. A signed 12-bit sample stored
        // as 0xFFE is returned as -2 and written as the word 0xFFFE, which reads as -2 again in
        // the signed 16-bit format.
        const int64_t value = pixels->GetSample(params.frameIndex, p, s);
        if (bytes == 1)
          *target = static_cast<uint8_t>(value);
        else if (bytes == 2)
        {
          const uint16_t word = static_cast<uint16_t>(value);
          memcpy(target, &word, 2);
        }
        else
        {
          const uint32_t word = static_cast<uint32_t>(value);
          memcpy(target, &word, 4);
        }
      }
    }
    image->buffer = image->owned.empty() ? nullptr : image->owned.data();
    *params.target = Add(std::move(image));
    return 0;
  }
} // namespace KraleDevServer
