// Encoders of small PAM, PNG and JPEG files, so that tests, benchmarks and fuzzing seeds build
// their inputs from pixels they control instead of committed binary files.
#pragma once

#include "Images/ImageAccessor.h"

#include <string>

namespace Velkora
{
  namespace ImageTestEncoders
  {
    // "P7" header with one line per field; 16-bit samples written most significant byte first
    // from the host's little-endian ones. 8/16-bit grayscale, RGB24 and RGB48.
    std::string EncodePam(const ImageAccessor& image);

    // Grayscale 8/16, RGB24, RGBA32 and RGBA64 (format 11); 16-bit samples are taken in the
    // host's order.
    std::string EncodePng(const ImageAccessor& image, bool interlaced = false);

    // A PNG of filler pixels whose colour type and bit depth are given as is: covers layouts
    // that no PixelFormat describes (palette, 1-bit, gray with alpha, 16-bit RGB...).
    std::string EncodeRawPng(unsigned int width, unsigned int height, int colorType, int bitDepth);

    // 8-bit grayscale or RGB24.
    std::string EncodeJpeg(const ImageAccessor& image, int quality, bool progressive = false);

    // A 4-component CMYK JPEG of uniform colour.
    std::string EncodeCmykJpeg(unsigned int width, unsigned int height);
  } // namespace ImageTestEncoders
} // namespace Velkora
