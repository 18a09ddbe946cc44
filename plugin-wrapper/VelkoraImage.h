// An image held by the server: decoding, creation, compression and answers through the host's
// image services.
#pragma once

#include "MemoryBuffer.h"

#include "VelkoraPluginInterface.h"

#include <cstddef>
#include <cstdint>

namespace VelkoraPlugins
{
  // Owns its handle, which is given back to the server (service 6006) exactly once: when the
  // image is cleared, replaced or destroyed, unless Release handed it out first. Failures are
  // logged, then raised; without an image, every accessor logs "Trying to access a NULL image"
  // and raises ErrorCode_ParameterOutOfRange without calling the server.
  class VelkoraImage
  {
  private:
    VelkoraPluginImage* image_;

    // What the compressing services need, read through the getters in this order.
    struct Layout
    {
      void* buffer;
      uint32_t pitch;
      uint32_t height;
      uint32_t width;
      VelkoraPluginPixelFormat pixelFormat;
    };

    Layout GetLayout() const;

    void CheckImageAvailable() const;

    // Service 6005 in `format`; `message` is logged on failure.
    void Uncompress(const void* data, size_t size, VelkoraPluginImageFormat format,
                    const char* message);

    uint32_t GetInformation(int32_t service) const;

    void Compress(MemoryBuffer& target, VelkoraPluginImageFormat format, uint8_t quality) const;

    void Answer(VelkoraPluginRestOutput* output, VelkoraPluginImageFormat format,
                uint8_t quality) const;

  public:
    VelkoraImage();

    // Takes ownership of `image`.
    explicit VelkoraImage(VelkoraPluginImage* image);

    // Service 6012: a new image of the server.
    VelkoraImage(VelkoraPluginPixelFormat format, uint32_t width, uint32_t height);

    // Service 6013: an image over `buffer`, which the caller keeps alive and frees.
    VelkoraImage(VelkoraPluginPixelFormat format, uint32_t width, uint32_t height, uint32_t pitch,
                 void* buffer);

    VelkoraImage(const VelkoraImage&) = delete;
    VelkoraImage& operator=(const VelkoraImage&) = delete;

    ~VelkoraImage() { Clear(); }

    bool IsValid() const { return image_ != nullptr; }

    void Clear();

    // The three decoders release the image held first and raise ErrorCode_ParameterOutOfRange
    // for bytes the server cannot decode; more than 4 GB of them are refused before calling it
    // (ErrorCode_InternalError), never cut to 32 bits.
    void UncompressPngImage(const void* data, size_t size);

    void UncompressJpegImage(const void* data, size_t size);

    // `frame` is 0-based.
    void DecodeDicomImage(const void* data, size_t size, unsigned int frame);

    // Raise the server's error when it fails.
    VelkoraPluginPixelFormat GetPixelFormat() const;

    uint32_t GetWidth() const;

    uint32_t GetHeight() const;

    uint32_t GetPitch() const;

    void* GetBuffer() const;

    // The image's bytes as PNG, or JPEG of quality 1 to 100, replacing `target`'s content; a
    // failing server raises its error and leaves `target` as it was.
    void CompressPngImage(MemoryBuffer& target) const;

    void CompressJpegImage(MemoryBuffer& target, uint8_t quality) const;

    // Service 2011: the server compresses the image into the answer of the request.
    void AnswerPngImage(VelkoraPluginRestOutput* output) const;

    void AnswerJpegImage(VelkoraPluginRestOutput* output, uint8_t quality) const;

    // Hands the handle to the caller, who then gives it back to the server.
    VelkoraPluginImage* Release();
  };
} // namespace VelkoraPlugins
