// The images that the server hands to plug-ins as handles: decoding, creation, information,
// compression and release (services 6000 to 6007 and 6012 to 6014).
#pragma once

#include "VelkoraPluginInterface.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace KraleDevServer
{
  // Safe for concurrent use. Only handles that this object handed out and that are not freed yet
  // are accepted, so a plug-in that frees twice or passes a foreign pointer gets an error code
  // instead of corrupting memory.
  class HostImages
  {
  public:
    HostImages() = default;
    HostImages(const HostImages&) = delete;
    HostImages& operator=(const HostImages&) = delete;

    // Frees what plug-ins did not give back.
    ~HostImages();

    // One of the image services; the error code for the plug-in (0 on success).
    int32_t Invoke(int32_t service, const void* params);

    // The pixels as PNG or JPEG (quality 1 to 100): 0, else the error code for the plug-in.
    static int32_t Encode(std::string& encoded, VelkoraPluginImageFormat format,
                          VelkoraPluginPixelFormat pixelFormat, uint32_t width, uint32_t height,
                          uint32_t pitch, const void* buffer, uint8_t quality);

    // Images handed out and not given back yet.
    size_t CountLiveImages() const;

  private:
    struct Image;

    int32_t GetInformation(int32_t service, const _VelkoraPluginGetImageInfo& params);
    int32_t Uncompress(const _VelkoraPluginUncompressImage& params);
    int32_t Free(const _VelkoraPluginFreeImage& params);
    int32_t Compress(const _VelkoraPluginCompressImage& params);
    int32_t Create(const _VelkoraPluginCreateImage& params);
    int32_t CreateAccessor(const _VelkoraPluginCreateImageAccessor& params);
    int32_t DecodeDicom(const _VelkoraPluginDecodeDicomImage& params);

    // The handle of a new image, which this object then owns.
    VelkoraPluginImage* Add(std::unique_ptr<Image> image);

    mutable std::mutex mutex_;
    std::set<Image*> images_;
  };
} // namespace KraleDevServer
