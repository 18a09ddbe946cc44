// libFuzzer target: the JSON of a DICOM file's tags in each format the tag routes answer, with
// and without the length limit, binary values and private tags; the answer always serialises.
#include "DicomFuzzInput.h"
#include "dicom/DicomFileLoader.h"
#include "dicom/TagJsonWriter.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

using namespace KraleDevServer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size < 1)
    return 0;
  const uint8_t options = data[0];
  std::string error;
  std::unique_ptr<DcmFileFormat> file = DicomFileLoader::LoadBuffer(
      error, FuzzInput::AsPart10(std::string(reinterpret_cast<const char*>(data) + 1, size - 1)));
  if (!file)
    return 0;
  DicomFileLoader::ConvertToUtf8(*file);
  TagJsonWriter writer;
  writer.SetFormat(static_cast<TagJsonWriter::Format>(options % 3));
  writer.SetMaxStringLength((options & 4) ? 0 : 64);
  writer.SetIncludeBinary((options & 8) != 0);
  writer.SetIncludePrivateTags((options & 16) != 0);
  writer.SetIncludeUnknownTags((options & 32) != 0);
  writer.SetIncludePixelData((options & 64) != 0);
  if (options & 128)
    writer.IgnoreLength(DCM_ContourData);
  Json::Value answer;
  writer.Write(answer, *file->getDataset());
  Json::StreamWriterBuilder builder;
  const std::string text = Json::writeString(builder, answer);
  Json::Value back;
  std::string parseError;
  std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &back, &parseError))
    __builtin_trap();
  return 0;
}
