// The routes that read the content of instances: "/instances/{id}/tags", "file", "metadata",
// "content" and "frames", and "/series/{id}/instances-tags" with its cache.
#include "http/InstanceContentRoutes.h"

#include "common/HttpError.h"
#include "dicom/DicomIndex.h"
#include "dicom/InstanceFiles.h"
#include "dicom/TagJsonWriter.h"
#include "dicom/TagParser.h"
#include "http/ResourceDescriptions.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"
#include "images/PixelDataReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include "MultiThreading/ParallelLoop.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace KraleDevServer
{
  namespace
  {
    bool ParseIndex(unsigned long& index, const std::string& text)
    {
      if (text.empty() || text.size() > 9 ||
          text.find_first_not_of("0123456789") != std::string::npos)
        return false;
      index = std::strtoul(text.c_str(), nullptr, 10);
      return true;
    }

    void AnswerText(RestResponse& response, const std::string& text)
    {
      response.Answer(text, "text/plain");
    }
  } // namespace

  void InstanceContentRoutes::ConfigureWriter(TagJsonWriter& writer, const RestRequest& request)
  {
    if (request.HasArgument("short"))
      writer.SetFormat(TagJsonWriter::Format_Short);
    else if (request.HasArgument("simplify"))
      writer.SetFormat(TagJsonWriter::Format_Simplify);

    for (const std::string& value : request.GetArgumentValues("ignore-length"))
    {
      // One argument may list several tags: "3006-0050,0028-1201". A piece of four digits is
      // the group of "gggg,eeee" whose comma the list split.
      std::vector<std::string> pieces;
      size_t start = 0;
      for (;;)
      {
        const size_t comma = value.find(',', start);
        pieces.push_back(
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
          break;
        start = comma + 1;
      }
      for (size_t i = 0; i < pieces.size(); i++)
      {
        DcmTagKey tag;
        if (pieces[i].size() == 4 && i + 1 < pieces.size() &&
            TagParser::Parse(tag, pieces[i] + "," + pieces[i + 1]))
        {
          i++;
        }
        else if (!TagParser::Parse(tag, pieces[i]))
        {
          throw HttpError::BadRequest("ignore-length names no DICOM tag: " + pieces[i]);
        }
        writer.IgnoreLength(tag);
      }
    }
  }

  bool InstanceContentRoutes::Handle(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    if (segments.size() < 3 || segments[0] != "instances")
      return false;
    const std::string& id = segments[1];
    const std::string& what = segments[2];

    if (what != "tags" && what != "file" && what != "metadata" && what != "content" &&
        !(what == "frames" && segments.size() == 3))
      return false;
    if (request.GetMethod() != "GET")
    {
      response.AnswerMethodNotAllowed("GET", request);
      return true;
    }

    if (what == "tags" && segments.size() == 3)
      AnswerTags(response, request, id);
    else if (what == "file" && segments.size() == 3)
      AnswerFile(response, id);
    else if (what == "metadata" && segments.size() <= 4)
      AnswerMetadata(response, request, id);
    else if (what == "content")
      AnswerContent(response, request, id);
    else if (what == "frames")
    {
      DicomResource instance;
      std::unique_ptr<DcmFileFormat> file = files_.Load(instance, id);
      const PixelDataReader reader(*file->getDataset());
      Json::Value frames(Json::arrayValue);
      for (unsigned int i = 0; i < reader.GetFrameCount(); i++)
        frames.append(i);
      response.AnswerJson(frames);
    }
    else
      return false;
    return true;
  }

  std::string InstanceContentRoutes::DescribeInstancesTagsRequest(const RestRequest& request,
                                                                  const DicomResource& series) const
  {
    std::string key = series.id + "?";
    for (const auto& argument : request.GetArguments())
    {
      key += argument.first + "=" + argument.second + "&";
    }
    for (const std::string& instanceId : series.children)
    {
      DicomResource instance;
      if (index_.Lookup(instance, ResourceLevel_Instance, instanceId))
      {
        key +=
            "\n" + instanceId + " " + instance.filePath + " " + std::to_string(instance.fileSize);
      }
    }
    return key;
  }

  Json::Value InstanceContentRoutes::WriteInstancesTags(const RestRequest& request,
                                                        const DicomResource& series) const
  {
    TagJsonWriter writer;
    ConfigureWriter(writer, request);

    // The files are parsed on a few threads: parsing is most of the time.
    const std::vector<std::string>& ids = series.children;
    std::vector<Json::Value> tags(ids.size());
    Velkora::ParallelLoop::Run(
        ids.size(), std::min(4u, std::max(1u, std::thread::hardware_concurrency())),
        [&](size_t i)
        {
          DicomResource instance;
          std::unique_ptr<DcmFileFormat> file = files_.Load(instance, ids[i]);
          writer.Write(tags[i], *file->getDataset());
        });

    Json::Value answer(Json::objectValue);
    for (size_t i = 0; i < ids.size(); i++)
      answer[ids[i]].swap(tags[i]);
    return answer;
  }

  void InstanceContentRoutes::AnswerInstancesTags(RestResponse& response,
                                                  const RestRequest& request,
                                                  const std::string& seriesId)
  {
    const DicomResource series = ResourceDescriptions::Get(index_, ResourceLevel_Series, seriesId);
    const std::string key = DescribeInstancesTagsRequest(request, series);
    std::string body;
    if (instancesTags_.Fetch(body, key))
    {
      response.Answer(body, "application/json");
      return;
    }
    response.AnswerJson(WriteInstancesTags(request, series));
    instancesTags_.Add(key, response.GetBody());
  }

  void InstanceContentRoutes::AnswerTags(RestResponse& response, const RestRequest& request,
                                         const std::string& instanceId)
  {
    TagJsonWriter writer;
    ConfigureWriter(writer, request);
    DicomResource instance;
    std::unique_ptr<DcmFileFormat> file = files_.Load(instance, instanceId);
    Json::Value answer;
    writer.Write(answer, *file->getDataset());
    response.AnswerJson(answer);
  }

  void InstanceContentRoutes::AnswerMetadata(RestResponse& response, const RestRequest& request,
                                             const std::string& instanceId)
  {
    const DicomResource instance = files_.GetInstance(instanceId);
    const std::vector<std::string>& segments = request.GetSegments();
    if (segments.size() == 3)
    {
      Json::Value names(Json::arrayValue);
      names.append("SopClassUid");
      names.append("TransferSyntax");
      response.AnswerJson(names);
    }
    else if (segments[3] == "TransferSyntax")
      AnswerText(response, instance.transferSyntax);
    else if (segments[3] == "SopClassUid")
      AnswerText(response, instance.sopClassUid);
    else
      throw HttpError::NotFound("Unknown metadata: " + segments[3]);
  }

  void InstanceContentRoutes::AnswerContent(RestResponse& response, const RestRequest& request,
                                            const std::string& instanceId)
  {
    DicomResource instance;
    std::unique_ptr<DcmFileFormat> file = files_.Load(instance, instanceId);
    const std::vector<std::string>& segments = request.GetSegments();

    // Walk "tag/index/tag/index/.../tag" down the data set.
    DcmItem* item = file->getDataset();
    size_t position = 3;
    for (;;)
    {
      if (position == segments.size())
      {
        Json::Value tags(Json::arrayValue);
        for (unsigned long i = 0; i < item->card(); i++)
        {
          std::string name = TagParser::Format(item->getElement(i)->getTag());
          name[4] = '-';
          tags.append(name);
        }
        response.AnswerJson(tags);
        return;
      }

      DcmTagKey key;
      if (!TagParser::Parse(key, segments[position]))
        throw HttpError::BadRequest("Not a DICOM tag: " + segments[position]);
      DcmElement* element = nullptr;
      if (item->findAndGetElement(key, element, OFFalse).bad() || element == nullptr)
        throw HttpError(404, 21, "No such tag: " + segments[position]);
      position++;

      if (key == DCM_PixelData && item == file->getDataset())
      {
        // The pixel data as one item: all frames, uncompressed, little-endian.
        if (position == segments.size())
        {
          Json::Value items(Json::arrayValue);
          items.append("0");
          response.AnswerJson(items);
        }
        else if (position + 1 == segments.size() && segments[position] == "0")
        {
          const PixelDataReader reader(*file->getDataset());
          response.Answer(reader.GetAllFrames(), "application/octet-stream");
        }
        else
          throw HttpError::NotFound("The pixel data has one item only, 0");
        return;
      }

      if (element->ident() == EVR_SQ)
      {
        DcmSequenceOfItems* sequence = static_cast<DcmSequenceOfItems*>(element);
        if (position == segments.size())
        {
          Json::Value items(Json::arrayValue);
          for (unsigned long i = 0; i < sequence->card(); i++)
            items.append(std::to_string(i));
          response.AnswerJson(items);
          return;
        }
        unsigned long index;
        if (!ParseIndex(index, segments[position]))
          throw HttpError::BadRequest("Not an item index: " + segments[position]);
        if (index >= sequence->card())
          throw HttpError::NotFound("No such item: " + segments[position]);
        item = sequence->getItem(index);
        position++;
        continue;
      }

      if (position != segments.size())
        throw HttpError::NotFound("A value has no children");

      std::string text;
      Uint8* bytes = nullptr;
      const DcmEVR vr = element->ident();
      if ((vr == EVR_OB || vr == EVR_UN) && element->getUint8Array(bytes).good() &&
          bytes != nullptr)
        response.Answer(std::string(reinterpret_cast<const char*>(bytes), element->getLength()),
                        "application/octet-stream");
      else if (TagJsonWriter::ReadText(text, *element))
        response.Answer(text, "application/octet-stream");
      else
        throw HttpError(500, -1, "Cannot read the value of " + segments[position - 1]);
      return;
    }
  }

  void InstanceContentRoutes::AnswerFile(RestResponse& response, const std::string& instanceId)
  {
    std::string bytes;
    if (!files_.ReadInstanceFile(bytes, instanceId))
      throw HttpError::NotFound("Unknown instance: " + instanceId);
    response.Answer(bytes, "application/dicom");
    response.AddHeader("Content-Disposition", "filename=\"" + instanceId + ".dcm\"");
  }
} // namespace KraleDevServer
