// Measures how deeply the sequences of a DICOM file nest, before DCMTK parses it: DCMTK's parser
// recurses once per level and a hostile file of a few megabytes would exhaust a thread's stack.
#include "dicom/SequenceDepthScanner.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctag.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace KraleDevServer
{
  namespace
  {
    const uint32_t UNDEFINED_LENGTH = 0xffffffff;
    const uint64_t NO_END = UINT64_MAX;

    class ByteSource
    {
    public:
      virtual ~ByteSource() {}

      // Copies `count` bytes found at `offset`; false when the data end before.
      virtual bool Read(uint8_t* target, uint64_t offset, size_t count) = 0;
    };

    class StringSource : public ByteSource
    {
    public:
      explicit StringSource(const std::string& bytes) : bytes_(bytes) {}

      bool Read(uint8_t* target, uint64_t offset, size_t count) override
      {
        if (offset > bytes_.size() || bytes_.size() - offset < count)
          return false;
        std::memcpy(target, bytes_.data() + offset, count);
        return true;
      }

    private:
      const std::string& bytes_;
    };

    // Reads through a window, so that a walk over small headers costs few system calls and the
    // values it skips (pixel data) are never read.
    class FileSource : public ByteSource
    {
    public:
      explicit FileSource(int fd) : fd_(fd), window_(65536) {}

      bool Read(uint8_t* target, uint64_t offset, size_t count) override
      {
        if (count > window_.size())
          return false;
        if (offset < windowStart_ || offset + count > windowStart_ + windowLength_)
        {
          windowStart_ = offset;
          windowLength_ = 0;
          while (windowLength_ < window_.size())
          {
            const ssize_t read =
                ::pread(fd_, window_.data() + windowLength_, window_.size() - windowLength_,
                        static_cast<off_t>(offset + windowLength_));
            if (read <= 0)
              break;
            windowLength_ += static_cast<size_t>(read);
          }
          if (windowLength_ < count)
            return false;
        }
        // An empty read may come with no target at all, which memcpy must not be given.
        if (count > 0)
          std::memcpy(target, window_.data() + (offset - windowStart_), count);
        return true;
      }

    private:
      int fd_;
      std::vector<uint8_t> window_;
      uint64_t windowStart_ = 0;
      size_t windowLength_ = 0;
    };

    // The bytes of another source before `end`.
    class LimitedSource : public ByteSource
    {
    public:
      LimitedSource(ByteSource& source, uint64_t end) : source_(source), end_(end) {}

      bool Read(uint8_t* target, uint64_t offset, size_t count) override
      {
        return offset <= end_ && end_ - offset >= count && source_.Read(target, offset, count);
      }

    private:
      ByteSource& source_;
      uint64_t end_;
    };

    // Value representations whose length field has two bytes. An unknown one has two reserved
    // bytes and a four-byte length when it is two capital letters (a representation of a later
    // edition), and a two-byte length otherwise, as DCMTK reads them.
    bool HasShortLength(const uint8_t* vr)
    {
      static const char* SHORT[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT",
                                    "FL", "FD", "IS", "LO", "LT", "PN", "SH",
                                    "SL", "SS", "ST", "TM", "UI", "UL", "US"};
      for (const char* candidate : SHORT)
      {
        if (vr[0] == candidate[0] && vr[1] == candidate[1])
          return true;
      }
      return !(vr[0] >= 'A' && vr[0] <= 'Z' && vr[1] >= 'A' && vr[1] <= 'Z');
    }

    // Value representations whose values DCMTK keeps as bytes even when they start like an item.
    bool IsPlainBinary(const uint8_t* vr)
    {
      static const char* BINARY[] = {"OB", "OW", "OF", "OD", "OL", "OV",
                                     "UT", "UC", "UR", "SV", "UV"};
      for (const char* candidate : BINARY)
      {
        if (vr[0] == candidate[0] && vr[1] == candidate[1])
          return true;
      }
      return false;
    }

    struct Container
    {
      uint64_t end;    // NO_END for an undefined length
      bool sequence;   // else an item
      bool explicitVr; // how the elements inside are encoded
      bool fragments;  // the items of encapsulated pixel data, which hold bytes only
      bool counted;    // whether it adds a level
    };

    class Walker
    {
    public:
      Walker(ByteSource& source, bool bigEndian, unsigned int stopAbove)
          : source_(source), bigEndian_(bigEndian), stopAbove_(stopAbove)
      {
      }

      unsigned int Walk(uint64_t position, bool explicitVr)
      {
        std::vector<Container> stack;
        unsigned int depth = 0, deepest = 0;
        uint8_t header[12];
        for (;;)
        {
          while (!stack.empty() && stack.back().end != NO_END && position >= stack.back().end)
            Pop(stack, depth);
          const bool inFragments = !stack.empty() && stack.back().fragments;
          const bool explicitHere = stack.empty() ? explicitVr : stack.back().explicitVr;

          if (!source_.Read(header, position, 8))
            return deepest;
          const uint16_t group = U16(header);
          const uint16_t element = U16(header + 2);

          if (group == 0xfffe)
          {
            const uint32_t length = U32(header + 4);
            position += 8;
            if (element == 0xe000 && inFragments)
            {
              if (length == UNDEFINED_LENGTH)
                return deepest;
              position += length;
            }
            else if (element == 0xe000)
            {
              // An item outside a sequence is malformed, and still one more level to DCMTK.
              const bool counted = stack.empty() || !stack.back().sequence;
              stack.push_back(Container{length == UNDEFINED_LENGTH ? NO_END : position + length,
                                        false, explicitHere, false, counted});
              depth += counted ? 1 : 0;
            }
            else if (element == 0xe00d && !stack.empty() && !stack.back().sequence)
            {
              Pop(stack, depth);
            }
            else if (element == 0xe0dd)
            {
              if (!stack.empty() && !stack.back().sequence)
                Pop(stack, depth);
              if (!stack.empty() && stack.back().sequence)
                Pop(stack, depth);
            }
          }
          else
          {
            if (inFragments)
              return deepest; // DCMTK refuses anything but items among the fragments

            uint32_t length;
            bool sequence, mayHoldItems, explicitInside;
            if (explicitHere)
            {
              if (HasShortLength(header + 4))
              {
                length = U16(header + 6);
                position += 8;
              }
              else
              {
                if (!source_.Read(header, position, 12))
                  return deepest;
                length = U32(header + 8);
                position += 12;
              }
              sequence = (header[4] == 'S' && header[5] == 'Q');
              // UN (and an unknown representation) holds implicit little-endian data.
              mayHoldItems = !sequence && !HasShortLength(header + 4) && !IsPlainBinary(header + 4);
              explicitInside = sequence;
            }
            else
            {
              length = U32(header + 4);
              position += 8;
              sequence = (DcmTag(group, element).getEVR() == EVR_SQ);
              mayHoldItems = !sequence;
              explicitInside = false;
            }

            const bool pixelData = (group == 0x7fe0 && element == 0x0010 && !sequence);
            if (length == UNDEFINED_LENGTH)
            {
              stack.push_back(Container{NO_END, true, explicitInside, pixelData, !pixelData});
              depth += pixelData ? 0 : 1;
            }
            else if (sequence || (mayHoldItems && StartsWithItem(position, length)))
            {
              stack.push_back(Container{position + length, true, explicitInside, false, true});
              depth++;
            }
            else
            {
              position += length;
            }
          }

          if (depth > deepest)
            deepest = depth;
          if (deepest > stopAbove_)
            return deepest;
        }
      }

    private:
      uint16_t U16(const uint8_t* p) const
      {
        return bigEndian_ ? static_cast<uint16_t>((p[0] << 8) | p[1])
                          : static_cast<uint16_t>(p[0] | (p[1] << 8));
      }

      uint32_t U32(const uint8_t* p) const
      {
        return bigEndian_ ? (uint32_t(U16(p)) << 16) | U16(p + 2)
                          : uint32_t(U16(p)) | (uint32_t(U16(p + 2)) << 16);
      }

      bool StartsWithItem(uint64_t position, uint32_t length)
      {
        uint8_t tag[4];
        return length >= 8 && source_.Read(tag, position, 4) && U16(tag) == 0xfffe &&
               U16(tag + 2) == 0xe000;
      }

      static void Pop(std::vector<Container>& stack, unsigned int& depth)
      {
        depth -= stack.back().counted ? 1 : 0;
        stack.pop_back();
      }

      ByteSource& source_;
      bool bigEndian_;
      unsigned int stopAbove_;
    };

    std::string Trim(const std::string& text)
    {
      const size_t end = text.find_last_not_of(std::string(" \0", 2));
      return end == std::string::npos ? std::string() : text.substr(0, end + 1);
    }

    struct MetaHeader
    {
      uint64_t datasetStart = 0;
      bool hasSyntax = false; // a Part 10 file whose meta header names its transfer syntax
      std::string syntax;
      unsigned int depth = 0; // of sequences inside the meta header itself
    };

    // Reads the meta header of a Part 10 file (always explicit VR little endian): where the data
    // set starts, its syntax, and how deeply the header itself nests, since DCMTK parses its
    // elements as it parses the data set's. A bare data set starts at 0 and names no syntax.
    MetaHeader ReadMetaHeader(ByteSource& source, unsigned int stopAbove)
    {
      MetaHeader meta;
      uint8_t header[12];
      if (!source.Read(header, 128, 4) || std::memcmp(header, "DICM", 4) != 0)
        return meta;

      uint64_t position = 132;
      while (source.Read(header, position, 8) && (header[0] | (header[1] << 8)) == 0x0002)
      {
        const uint16_t element = static_cast<uint16_t>(header[2] | (header[3] << 8));
        uint32_t length;
        uint64_t value;
        if (HasShortLength(header + 4))
        {
          length = static_cast<uint32_t>(header[6] | (header[7] << 8));
          value = position + 8;
        }
        else
        {
          if (!source.Read(header, position, 12))
            break;
          length = uint32_t(header[8]) | (uint32_t(header[9]) << 8) | (uint32_t(header[10]) << 16) |
                   (uint32_t(header[11]) << 24);
          value = position + 12;
        }
        if (length == UNDEFINED_LENGTH)
        {
          // DCMTK reads on until the delimiter it may never find: the rest is this element's.
          meta.depth = std::max(meta.depth, Walker(source, false, stopAbove).Walk(position, true));
          break;
        }
        const bool sequence = (header[4] == 'S' && header[5] == 'Q');
        if (sequence || (!HasShortLength(header + 4) && !IsPlainBinary(header + 4)))
        {
          LimitedSource bounded(source, value + length);
          meta.depth = std::max(meta.depth, Walker(bounded, false, stopAbove).Walk(position, true));
        }
        if (element == 0x0010 && length <= 64)
        {
          std::vector<uint8_t> text(length);
          if (source.Read(text.data(), value, length))
          {
            meta.syntax = Trim(std::string(text.begin(), text.end()));
            meta.hasSyntax = true;
          }
        }
        position = value + length;
      }
      meta.datasetStart = position;
      return meta;
    }

    // Inflates the deflated data set that starts at `start`. False when it inflates beyond
    // `maxInflated` bytes.
    bool Inflate(std::string& target, ByteSource& source, uint64_t start, size_t maxInflated)
    {
      target.clear();
      z_stream stream = {};
      if (inflateInit2(&stream, -15) != Z_OK)
        return true; // nothing to walk
      std::vector<uint8_t> input(65536), output(65536);
      uint64_t position = start;
      bool fits = true;
      for (int status = Z_OK; status == Z_OK;)
      {
        if (stream.avail_in == 0)
        {
          size_t count = input.size();
          while (count > 0 && !source.Read(input.data(), position, count))
            count /= 2;
          if (count == 0)
            break;
          position += count;
          stream.next_in = input.data();
          stream.avail_in = static_cast<uInt>(count);
        }
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        status = inflate(&stream, Z_NO_FLUSH);
        target.append(reinterpret_cast<const char*>(output.data()),
                      output.size() - stream.avail_out);
        if (target.size() > maxInflated)
        {
          fits = false;
          break;
        }
      }
      inflateEnd(&stream);
      return fits;
    }

    // The deepest of the ways DCMTK may read the data set at `start`.
    unsigned int WalkEveryEncoding(ByteSource& source, uint64_t start, unsigned int stopAbove)
    {
      unsigned int deepest = 0;
      for (const bool bigEndian : {false, true})
      {
        for (const bool explicitVr : {false, true})
        {
          if (bigEndian && !explicitVr)
            continue; // DCMTK knows no implicit big endian
          deepest = std::max(deepest, Walker(source, bigEndian, stopAbove).Walk(start, explicitVr));
          if (deepest > stopAbove)
            return deepest;
        }
      }
      return deepest;
    }

    unsigned int MeasureSource(ByteSource& source, unsigned int stopAbove, size_t maxInflated)
    {
      const MetaHeader meta = ReadMetaHeader(source, stopAbove);
      if (meta.depth > stopAbove)
        return meta.depth;

      // The syntax that DCMTK will read the data set in. Without one (a bare data set, or a meta
      // header that names none or one DCMTK does not know) DCMTK guesses from the first bytes,
      // so every encoding is measured.
      const DcmXfer xfer(meta.syntax.c_str());
      unsigned int depth;
      if (!meta.hasSyntax || xfer.getXfer() == EXS_Unknown)
        depth = WalkEveryEncoding(source, meta.datasetStart, stopAbove);
      else if (xfer.getStreamCompression() == ESC_zlib)
      {
        // Deflated syntaxes (1.2.840.10008.1.2.1.99, 1.2.840.10008.1.2.4.95...) hold explicit
        // little-endian data sets, but the guess above costs little more.
        std::string inflated;
        if (!Inflate(inflated, source, meta.datasetStart, maxInflated))
          return stopAbove + 1;
        StringSource data(inflated);
        depth = WalkEveryEncoding(data, 0, stopAbove);
      }
      else if (xfer.getStreamCompression() != ESC_none)
        depth = WalkEveryEncoding(source, meta.datasetStart, stopAbove);
      else
        depth = Walker(source, xfer.isBigEndian(), stopAbove)
                    .Walk(meta.datasetStart, xfer.isExplicitVR());
      return std::max(depth, meta.depth);
    }
  } // namespace

  unsigned int SequenceDepthScanner::Measure(const std::string& file, unsigned int stopAbove,
                                             size_t maxInflated)
  {
    StringSource source(file);
    return MeasureSource(source, stopAbove, maxInflated);
  }

  bool SequenceDepthScanner::MeasureFile(unsigned int& depth, const std::string& path,
                                         unsigned int stopAbove, size_t maxInflated)
  {
    depth = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return false;
    FileSource source(fd);
    depth = MeasureSource(source, stopAbove, maxInflated);
    ::close(fd);
    return true;
  }
} // namespace KraleDevServer
