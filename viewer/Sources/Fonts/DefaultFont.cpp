// Inflating the embedded font.
#include "Fonts/DefaultFont.h"

#include "Fonts/DefaultFontData.h"

#include "Core/VelkoraException.h"

#include <zlib.h>

namespace VelkoraKrale
{
  // Unpacks the gzip bytes embedded in the module into the caller's string, in one zlib pass. The
  // unpacked size is known beforehand, so the buffer is sized once and the result is accepted only
  // if it fills it exactly.
  void DefaultFont::GetTrueType(std::string& target)
  {
    target.resize(DefaultFontData::TRUETYPE_SIZE);

    z_stream stream = {};
    // 16 + the largest window: a gzip stream, not a bare zlib one.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotEnoughMemory);
    }
    stream.next_in = const_cast<unsigned char*>(DefaultFontData::GZIP);
    stream.avail_in = static_cast<uInt>(DefaultFontData::GZIP_SIZE);
    stream.next_out = reinterpret_cast<unsigned char*>(&target[0]);
    stream.avail_out = static_cast<uInt>(target.size());
    // Z_FINISH expects the whole stream in this one call, so truncated, corrupt or longer data
    // gives something other than Z_STREAM_END.
    const int result = inflate(&stream, Z_FINISH);
    const uLong inflated = stream.total_out;
    // Comes before the check, so that zlib's memory is released on the failing path too.
    inflateEnd(&stream);

    if (result != Z_STREAM_END || inflated != target.size())
    {
      target.clear();
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                      "The embedded font does not inflate to its size", false);
    }
  }
} // namespace VelkoraKrale
