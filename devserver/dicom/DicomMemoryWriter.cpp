// Writes DICOM files and data sets into memory, byte for byte as they would be written to disk.
#include "dicom/DicomMemoryWriter.h"

#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcwcache.h>

#include <stdexcept>
#include <vector>

namespace KraleDevServer
{
  namespace
  {
    const size_t CHUNK_SIZE = 64 * 1024;

    // DCMTK writes into a buffer of fixed size and stops with EC_StreamNotifyClient whenever the
    // buffer is full: each time, the buffer is emptied into the result and the write resumed
    // where it stopped, so that the result grows until the whole object fits. Its own estimate
    // of the size (calcElementLength) is not trusted: it can fall short of what it writes.
    template <typename Object, typename WriteStep>
    std::string WriteInChunks(Object& object, const WriteStep& writeStep)
    {
      std::vector<char> buffer(CHUNK_SIZE);
      DcmOutputBufferStream stream(buffer.data(), static_cast<offile_off_t>(buffer.size()));
      DcmWriteCache cache;
      std::string result;

      const auto drain = [&]()
      {
        void* data = nullptr;
        offile_off_t length = 0;
        stream.flushBuffer(data, length);
        result.append(static_cast<const char*>(data), static_cast<size_t>(length));
      };

      object.transferInit();
      OFCondition status = EC_StreamNotifyClient;
      while (status == EC_StreamNotifyClient)
      {
        status = writeStep(stream, cache);
        drain();
      }
      // What a compression filter (deflated syntax) still holds.
      while (status.good() && !stream.isFlushed())
      {
        stream.flush();
        drain();
      }
      object.transferEnd();

      if (status.bad())
      {
        throw std::runtime_error(std::string("Cannot write the DICOM data: ") + status.text());
      }
      return result;
    }
  } // namespace

  std::string DicomMemoryWriter::WriteFile(DcmFileFormat& file, E_TransferSyntax syntax,
                                           E_EncodingType encoding, E_GrpLenEncoding groupLength,
                                           E_PaddingEncoding padding)
  {
    file.validateMetaInfo(syntax);
    return WriteInChunks(
        file, [&](DcmOutputStream& stream, DcmWriteCache& cache)
        { return file.write(stream, syntax, encoding, &cache, groupLength, padding); });
  }

  std::string DicomMemoryWriter::WriteDataset(DcmDataset& dataset, E_TransferSyntax syntax,
                                              E_EncodingType encoding, E_GrpLenEncoding groupLength,
                                              E_PaddingEncoding padding)
  {
    return WriteInChunks(
        dataset, [&](DcmOutputStream& stream, DcmWriteCache& cache)
        { return dataset.write(stream, syntax, encoding, &cache, groupLength, padding); });
  }
} // namespace KraleDevServer
