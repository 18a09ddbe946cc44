// The server's image services behind one owned handle.
#include "VelkoraImage.h"

#include "GlobalContext.h"

#include "Core/VelkoraException.h"

namespace VelkoraPlugins
{
  namespace
  {
    // Wraps the server's image services around a single handle that is created, decoded into or
    // adopted, then read, compressed or sent as an answer. Decoding drops the current handle
    // before asking for a new one, and the reading methods first check that a handle is held.
    // Compression and answers both gather the image's layout through the getters and pass it to
    // one service call. Creation and decoding failures are logged and raised with a fixed code,
    // whereas failures of the getters and answers carry the server's own code.
    [[noreturn]] void LogAndThrow(const char* message, Velkora::ErrorCode code)
    {
      LogError(message);
      throw Velkora::VelkoraException(code);
    }

    // The host's code of a failed service, as it is.
    [[noreturn]] void ThrowServiceError(VelkoraPluginErrorCode code)
    {
      throw Velkora::VelkoraException(static_cast<Velkora::ErrorCode>(code));
    }
  } // namespace

  VelkoraImage::VelkoraImage() : image_(nullptr) {}

  VelkoraImage::VelkoraImage(VelkoraPluginImage* image) : image_(image) {}

  VelkoraImage::VelkoraImage(VelkoraPluginPixelFormat format, uint32_t width, uint32_t height)
      : image_(nullptr)
  {
    // The service writes the new handle straight into the member through this address. A success
    // code with a null handle is still treated as a failure.
    _VelkoraPluginCreateImage params = {&image_, format, width, height};
    if (InvokeService(VelkoraPluginService_CreateImage, &params) != 0 || image_ == nullptr)
    {
      image_ = nullptr;
      LogAndThrow("Cannot create an image", Velkora::ErrorCode_InternalError);
    }
  }

  VelkoraImage::VelkoraImage(VelkoraPluginPixelFormat format, uint32_t width, uint32_t height,
                             uint32_t pitch, void* buffer)
      : image_(nullptr)
  {
    // The pitch is the number of bytes from one row to the next. The pixels stay in the caller's
    // buffer, which must therefore outlive this object and any handle released from it.
    _VelkoraPluginCreateImageAccessor params = {&image_, format, width, height, pitch, buffer};
    if (InvokeService(VelkoraPluginService_CreateImageAccessor, &params) != 0 || image_ == nullptr)
    {
      image_ = nullptr;
      LogAndThrow("Cannot create an image accessor", Velkora::ErrorCode_InternalError);
    }
  }

  // Does nothing without a handle, so it can be called repeatedly and from the destructor. The
  // code returned by the service is not examined.
  void VelkoraImage::Clear()
  {
    if (image_ != nullptr)
    {
      VelkoraPluginImage* image = image_;
      image_ = nullptr; // Forgotten first: never given back twice, even if the service fails
      _VelkoraPluginFreeImage params = {image};
      InvokeService(VelkoraPluginService_FreeImage, &params);
    }
  }

  void VelkoraImage::CheckImageAvailable() const
  {
    if (image_ == nullptr)
    {
      LogAndThrow("Trying to access a NULL image", Velkora::ErrorCode_ParameterOutOfRange);
    }
  }

  void VelkoraImage::Uncompress(const void* data, size_t size, VelkoraPluginImageFormat format,
                                const char* message)
  {
    // The old image goes first, so when the size is refused or decoding fails the object ends up
    // empty instead of still showing the previous image.
    Clear();
    // The handle is received in a local variable and stored only after success, so image_ stays
    // null on each failing path.
    VelkoraPluginImage* image = nullptr;
    _VelkoraPluginUncompressImage params = {&image, data, Internals::CheckBodySize(size), format};
    if (InvokeService(VelkoraPluginService_UncompressImage, &params) != 0 || image == nullptr)
    {
      LogAndThrow(message, Velkora::ErrorCode_ParameterOutOfRange);
    }
    image_ = image;
  }

  void VelkoraImage::UncompressPngImage(const void* data, size_t size)
  {
    Uncompress(data, size, VelkoraPluginImageFormat_Png, "Cannot uncompress a PNG image");
  }

  void VelkoraImage::UncompressJpegImage(const void* data, size_t size)
  {
    Uncompress(data, size, VelkoraPluginImageFormat_Jpeg, "Cannot uncompress a JPEG image");
  }

  void VelkoraImage::DecodeDicomImage(const void* data, size_t size, unsigned int frame)
  {
    static const char* const message = "Cannot uncompress a DICOM image";
    // Same order as in Uncompress: after a failure no earlier frame is left in the object. To read
    // several frames, call again with the same bytes and another index.
    Clear();
    VelkoraPluginImage* image = nullptr;
    _VelkoraPluginDecodeDicomImage params = {
        &image, nullptr, nullptr, nullptr, data, Internals::CheckBodySize(size), frame};
    if (InvokeService(VelkoraPluginService_DecodeDicomImage, &params) != 0 || image == nullptr)
    {
      LogAndThrow(message, Velkora::ErrorCode_ParameterOutOfRange);
    }
    image_ = image;
  }

  // Serves the width, height and pitch services, which share one parameter structure and write to
  // its integer slot. The pixel format and the buffer use other slots of that structure, so they
  // have their own methods and must not be requested through this one.
  uint32_t VelkoraImage::GetInformation(int32_t service) const
  {
    CheckImageAvailable();
    uint32_t value = 0;
    _VelkoraPluginGetImageInfo params = {image_, &value, nullptr, nullptr};
    const VelkoraPluginErrorCode code = InvokeService(service, &params);
    if (code != 0)
    {
      ThrowServiceError(code);
    }
    return value;
  }

  VelkoraPluginPixelFormat VelkoraImage::GetPixelFormat() const
  {
    CheckImageAvailable();
    VelkoraPluginPixelFormat format = VelkoraPluginPixelFormat_Unknown;
    _VelkoraPluginGetImageInfo params = {image_, nullptr, &format, nullptr};
    const VelkoraPluginErrorCode code =
        InvokeService(VelkoraPluginService_GetImagePixelFormat, &params);
    if (code != 0)
    {
      ThrowServiceError(code);
    }
    return format;
  }

  uint32_t VelkoraImage::GetWidth() const
  {
    return GetInformation(VelkoraPluginService_GetImageWidth);
  }

  uint32_t VelkoraImage::GetHeight() const
  {
    return GetInformation(VelkoraPluginService_GetImageHeight);
  }

  uint32_t VelkoraImage::GetPitch() const
  {
    return GetInformation(VelkoraPluginService_GetImagePitch);
  }

  // The pointer belongs to the image, not to the caller: it must not be used once the handle has
  // been given back, and it is not freed separately.
  void* VelkoraImage::GetBuffer() const
  {
    CheckImageAvailable();
    void* buffer = nullptr;
    _VelkoraPluginGetImageInfo params = {image_, nullptr, nullptr, &buffer};
    const VelkoraPluginErrorCode code = InvokeService(VelkoraPluginService_GetImageBuffer, &params);
    if (code != 0)
    {
      ThrowServiceError(code);
    }
    return buffer;
  }

  // Makes five separate service calls, and the first that fails raises, so callers never see a
  // partly filled layout.
  VelkoraImage::Layout VelkoraImage::GetLayout() const
  {
    Layout layout;
    layout.buffer = GetBuffer(); // Checks that an image is held
    layout.pitch = GetPitch();
    layout.height = GetHeight();
    layout.width = GetWidth();
    layout.pixelFormat = GetPixelFormat();
    return layout;
  }

  void VelkoraImage::Compress(MemoryBuffer& target, VelkoraPluginImageFormat format,
                              uint8_t quality) const
  {
    const Layout layout = GetLayout();
    // The server's output goes to a local buffer that is swapped in only after the check. A
    // failure therefore leaves the target's former content in place, and after success that
    // content is released with the local buffer.
    MemoryBuffer compressed;
    _VelkoraPluginCompressImage params = {*compressed,   format,        layout.pixelFormat,
                                          layout.width,  layout.height, layout.pitch,
                                          layout.buffer, quality};
    // A failure must not pass for an empty image: the server's error is raised.
    compressed.Check(InvokeService(VelkoraPluginService_CompressImage, &params));
    target.Swap(compressed);
  }

  void VelkoraImage::CompressPngImage(MemoryBuffer& target) const
  {
    // PNG is lossless, so there is no quality to choose and 0 is passed.
    Compress(target, VelkoraPluginImageFormat_Png, 0);
  }

  void VelkoraImage::CompressJpegImage(MemoryBuffer& target, uint8_t quality) const
  {
    Compress(target, VelkoraPluginImageFormat_Jpeg, quality);
  }

  // Compresses and answers in one service call, so no compressed copy passes through the plug-in.
  // Since failures are raised, a handler run under Protect returns the server's code.
  void VelkoraImage::Answer(VelkoraPluginRestOutput* output, VelkoraPluginImageFormat format,
                            uint8_t quality) const
  {
    const Layout layout = GetLayout();
    _VelkoraPluginCompressAndAnswerImage params = {output,        format,        layout.pixelFormat,
                                                   layout.width,  layout.height, layout.pitch,
                                                   layout.buffer, quality};
    const VelkoraPluginErrorCode code =
        InvokeService(VelkoraPluginService_CompressAndAnswerImage, &params);
    if (code != 0)
    {
      ThrowServiceError(code);
    }
  }

  void VelkoraImage::AnswerPngImage(VelkoraPluginRestOutput* output) const
  {
    Answer(output, VelkoraPluginImageFormat_Png, 0);
  }

  void VelkoraImage::AnswerJpegImage(VelkoraPluginRestOutput* output, uint8_t quality) const
  {
    Answer(output, VelkoraPluginImageFormat_Jpeg, quality);
  }

  VelkoraPluginImage* VelkoraImage::Release()
  {
    CheckImageAvailable();
    VelkoraPluginImage* image = image_;
    // Forgetting the handle keeps the destructor from freeing what the caller now owns. IsValid()
    // is false from here on, and a second Release raises.
    image_ = nullptr;
    return image;
  }
} // namespace VelkoraPlugins
