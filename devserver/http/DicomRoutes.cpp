// The REST routes over the DICOM resources: lists, resources, tags, metadata, content, files,
// upload, deletion and UID lookup.
#include "http/DicomRoutes.h"

#include "dicom/DicomIndex.h"
#include "dicom/DicomStore.h"
#include "dicom/InstanceFiles.h"
#include "dicom/TagJsonWriter.h"
#include "dicom/TagParser.h"
#include "http/HttpError.h"
#include "http/MultipartUpload.h"
#include "http/RestRequest.h"
#include "http/RestResponse.h"
#include "images/PixelDataReader.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace KraleDevServer
{
  namespace
  {
    // Answers the REST requests over patients, studies, series and instances. Handle takes the UID
    // lookup and otherwise reads the level from the first path segment, HandleLevel goes on by the
    // number of segments, and HandleInstance serves what lies below one instance. They return true
    // once the response is filled and false for a path that is not theirs; errors leave as
    // HttpError. The index supplies the resources, while files_ reads and store_ changes the
    // stored files. These tables are indexed by ResourceLevel, so their order must follow that
    // enum.
    const char* LEVEL_PATHS[] = {"patients", "studies", "series", "instances"};
    // The null entries mark the ends of the hierarchy: an instance has no children and, in the
    // next table, a patient has no parent. DescribeResource tests for them before it uses a name.
    const char* CHILDREN_MEMBERS[] = {"Studies", "Series", "Instances", nullptr};
    const char* PARENT_MEMBERS[] = {nullptr, "ParentPatient", "ParentStudy", "ParentSeries"};

    bool ParseLevel(ResourceLevel& level, const std::string& segment)
    {
      for (int i = 0; i < 4; i++)
      {
        if (segment == LEVEL_PATHS[i])
        {
          level = static_cast<ResourceLevel>(i);
          return true;
        }
      }
      return false;
    }

    Json::Value TagsToJson(const std::map<std::string, std::string>& tags)
    {
      // Created as an object so that a resource without tags gives {} and not null.
      Json::Value result(Json::objectValue);
      for (const auto& tag : tags)
        result[tag.first] = TagJsonWriter::RepairUtf8(tag.second);
      return result;
    }

    Json::Value DescribeLink(const DicomResource& resource)
    {
      Json::Value result(Json::objectValue);
      result["ID"] = resource.id;
      result["Path"] = std::string("/") + LEVEL_PATHS[resource.level] + "/" + resource.id;
      result["Type"] = DicomResource::LevelName(resource.level);
      return result;
    }

    bool ParseIndex(unsigned long& index, const std::string& text)
    {
      // Nine digits at most fit even a 32-bit unsigned long, so strtoul cannot overflow. The empty
      // text is refused because strtoul would read it as 0.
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

  DicomResource DicomRoutes::GetResource(ResourceLevel level, const std::string& id) const
  {
    DicomResource resource;
    // Callers can use the result unchecked: an unknown identifier leaves here as a 404.
    if (!index_.Lookup(resource, level, id))
      throw HttpError::NotFound(std::string("Unknown ") + DicomResource::LevelName(level) + ": " +
                                id);
    return resource;
  }

  Json::Value DicomRoutes::DescribeResource(const DicomIndex& index, const DicomResource& resource)
  {
    Json::Value result(Json::objectValue);
    result["ID"] = resource.id;
    result["Type"] = DicomResource::LevelName(resource.level);
    result["MainDicomTags"] = TagsToJson(resource.mainTags);
    result["IsStable"] = true;
    if (PARENT_MEMBERS[resource.level] != nullptr)
      result[PARENT_MEMBERS[resource.level]] = resource.parentId;
    if (CHILDREN_MEMBERS[resource.level] != nullptr)
    {
      Json::Value children(Json::arrayValue);
      for (const std::string& child : resource.children)
        children.append(child);
      result[CHILDREN_MEMBERS[resource.level]] = children;
    }

    switch (resource.level)
    {
    case ResourceLevel_Study:
    {
      DicomResource patient;
      // A patient missing from the index gives an empty object, so the member is there for every
      // study.
      result["PatientMainDicomTags"] =
          index.Lookup(patient, ResourceLevel_Patient, resource.parentId)
              ? TagsToJson(patient.mainTags)
              : Json::Value(Json::objectValue);
      break;
    }
    case ResourceLevel_Series:
      result["Status"] = "Unknown";
      result["ExpectedNumberOfInstances"] = Json::Value(Json::nullValue);
      break;
    case ResourceLevel_Instance:
    {
      result["FileSize"] = Json::UInt64(resource.fileSize);
      result["FileUuid"] = resource.id;
      const auto number = resource.mainTags.find("InstanceNumber");
      char* end = nullptr;
      // strtol leaves `end` at the start of the text when it finds no number. "12" thus gives 12
      // and "abc" gives null; without the tag, `end` stays null and the test below stops before it
      // touches the missing entry.
      const long value =
          (number == resource.mainTags.end()) ? 0 : std::strtol(number->second.c_str(), &end, 10);
      result["IndexInSeries"] = (end != nullptr && end != number->second.c_str())
                                    ? Json::Value(Json::Int64(value))
                                    : Json::Value(Json::nullValue);
      break;
    }
    default:
      break;
    }
    return result;
  }

  void DicomRoutes::ConfigureWriter(TagJsonWriter& writer, const RestRequest& request)
  {
    // With both arguments present "short" wins; with neither the writer keeps the format it was
    // built with.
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
        // "3006,0050,PatientName" arrives as three pieces: the first two join to one tag and i
        // skips the second, then the keyword stands alone. The joined form must parse, since a
        // keyword can have four letters too: in "Rows,Columns" the join fails and "Rows" is tried
        // by itself below.
        if (pieces[i].size() == 4 && i + 1 < pieces.size() &&
            TagParser::Parse(tag, pieces[i] + "," + pieces[i + 1]))
        {
          i++;
        }
        else if (!TagParser::Parse(tag, pieces[i]))
        {
          // An empty piece ends here as well, so an argument without a value or with a trailing
          // comma is a bad request.
          throw HttpError::BadRequest("ignore-length names no DICOM tag: " + pieces[i]);
        }
        writer.IgnoreLength(tag);
      }
    }
  }

  bool DicomRoutes::Handle(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    if (segments.size() == 2 && segments[0] == "tools" && segments[1] == "lookup")
    {
      if (request.GetMethod() != "POST")
        response.AnswerMethodNotAllowed("POST", request);
      else
        AnswerLookup(response, request);
      return true;
    }

    ResourceLevel level;
    // False leaves the response untouched, so the caller can offer the request elsewhere.
    if (segments.empty() || !ParseLevel(level, segments[0]))
      return false;
    return HandleLevel(response, request, level);
  }

  bool DicomRoutes::HandleLevel(RestResponse& response, const RestRequest& request,
                                ResourceLevel level)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    const std::string& method = request.GetMethod();

    if (segments.size() == 1)
    {
      // Uploads are accepted on the instance list only; the parents of an instance come from its
      // file.
      if (method == "GET")
        AnswerList(response, request, level);
      else if (method == "POST" && level == ResourceLevel_Instance)
        AnswerUpload(response, request);
      else
        response.AnswerMethodNotAllowed(level == ResourceLevel_Instance ? "GET,POST" : "GET",
                                        request);
      return true;
    }

    const std::string& id = segments[1];
    if (segments.size() == 2)
    {
      if (method == "GET")
        response.AnswerJson(DescribeResource(index_, GetResource(level, id)));
      else if (method == "DELETE")
        AnswerDelete(response, level, id);
      else
        response.AnswerMethodNotAllowed("GET,DELETE", request);
      return true;
    }

    if (segments.size() == 3)
    {
      const std::string& what = segments[2];
      // Children as expanded resources, and the parent.
      const char* childNames[] = {"studies", "series", "instances", nullptr};
      const char* parentNames[] = {nullptr, "patient", "study", "series"};
      const bool children = (childNames[level] != nullptr && what == childNames[level]);
      const bool parent = (parentNames[level] != nullptr && what == parentNames[level]);
      // The same word can mean either direction: "series" names the children of a study but the
      // parent of an instance. Names that match neither fall through to the instance routes below.
      if (children || parent || (level == ResourceLevel_Series && what == "instances-tags"))
      {
        if (method != "GET")
        {
          response.AnswerMethodNotAllowed("GET", request);
          return true;
        }
        // Looked up before the branches, so that an unknown identifier is a 404 for all three of
        // them.
        const DicomResource resource = GetResource(level, id);
        if (what == "instances-tags")
        {
          AnswerInstancesTags(response, request, id);
        }
        else if (children)
        {
          Json::Value result(Json::arrayValue);
          for (const std::string& child : resource.children)
          {
            DicomResource item;
            // A child that has left the index since the parent was read is skipped rather than
            // failing the whole list. The level + 1 is valid because instances have no child name.
            if (index_.Lookup(item, static_cast<ResourceLevel>(level + 1), child))
              result.append(DescribeResource(index_, item));
          }
          response.AnswerJson(result);
        }
        else
        {
          // Patients have no parent name, so level - 1 does not go below the first level.
          response.AnswerJson(DescribeResource(
              index_, GetResource(static_cast<ResourceLevel>(level - 1), resource.parentId)));
        }
        return true;
      }
    }

    // At least three segments are left at this point, which HandleInstance needs to read the third
    // one.
    if (level == ResourceLevel_Instance)
      return HandleInstance(response, request);
    return false;
  }

  bool DicomRoutes::HandleInstance(RestResponse& response, const RestRequest& request)
  {
    const std::vector<std::string>& segments = request.GetSegments();
    const std::string& id = segments[1];
    const std::string& what = segments[2];

    // Deeper paths under "frames" are declined here, before the method is checked, so they get no
    // 405 from this class.
    if (what != "tags" && what != "file" && what != "metadata" && what != "content" &&
        !(what == "frames" && segments.size() == 3))
      return false;
    if (request.GetMethod() != "GET")
    {
      response.AnswerMethodNotAllowed("GET", request);
      return true;
    }

    // The depth is checked per route: "content" may go as deep as the data set does, "metadata"
    // takes one name, and "tags/x" matches nothing and returns false.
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
      // The count comes from the pixel data, so the file is parsed for it. Three frames give
      // [0,1,2].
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

  void DicomRoutes::AnswerList(RestResponse& response, const RestRequest& request,
                               ResourceLevel level)
  {
    const bool expand = request.HasArgument("expand");
    Json::Value result(Json::arrayValue);
    for (const std::string& id : index_.List(level))
    {
      DicomResource resource;
      // The plain list needs no lookup for each resource. In the expanded one, a resource deleted
      // since List returned is left out.
      if (!expand)
        result.append(id);
      else if (index_.Lookup(resource, level, id))
        result.append(DescribeResource(index_, resource));
    }
    response.AnswerJson(result);
  }

  Json::Value DicomRoutes::DescribeUpload(const InstanceSummary& summary,
                                          DicomStore::StoreResult result) const
  {
    const std::string id = summary.GetInstanceId();
    // The listener is optional and hears of new instances only, not of one that was already
    // stored. It is called before the answer is built, so it also hears of an instance whose
    // lookups below fail.
    if (result == DicomStore::StoreResult_Success && storedListener_)
      storedListener_(id);
    // Climbs from the instance by its parent identifiers. The study already holds the patient's
    // identifier, so no fourth lookup is needed.
    DicomResource instance = GetResource(ResourceLevel_Instance, id);
    DicomResource series = GetResource(ResourceLevel_Series, instance.parentId);
    DicomResource study = GetResource(ResourceLevel_Study, series.parentId);

    Json::Value answer(Json::objectValue);
    answer["ID"] = id;
    answer["Path"] = "/instances/" + id;
    answer["Status"] = (result == DicomStore::StoreResult_Success) ? "Success" : "AlreadyStored";
    answer["ParentSeries"] = series.id;
    answer["ParentStudy"] = study.id;
    answer["ParentPatient"] = study.parentId;
    return answer;
  }

  void DicomRoutes::AnswerUpload(RestResponse& response, const RestRequest& request)
  {
    // Store and StoreFile receive this object first and DescribeUpload then takes the instance's
    // identifier from it. In the loop over the parts it is used again for each file.
    InstanceSummary summary;
    if (MultipartUpload::IsMultipart(request))
    {
      // A form of one file answers as the file alone; of several, one answer per file.
      const std::vector<std::string> parts = MultipartUpload::ReadParts(request);
      if (parts.empty())
        throw HttpError::BadRequest("Empty upload: the form holds no file");
      Json::Value answers(Json::arrayValue);
      // The argument is evaluated before DescribeUpload's body runs, so the summary, passed by
      // reference, is read only after Store has returned.
      for (const std::string& part : parts)
        answers.append(DescribeUpload(summary, store_.Store(summary, part)));
      response.AnswerJson(answers.size() == 1 ? answers[0] : answers);
      return;
    }

    DicomStore::StoreResult result;
    // The body file is asked for first: the test for an empty body applies only to uploads held in
    // memory.
    if (request.GetBodyFile())
    {
      // A large upload is already in a file of the folder: it is renamed into place or removed.
      request.GetBodyFile()->Release();
      result = store_.StoreFile(summary, request.GetBodyFile()->GetPath());
    }
    else if (request.GetBody().empty())
      throw HttpError::BadRequest("Empty upload: the body must be a DICOM file");
    else
      result = store_.Store(summary, request.GetBody());
    response.AnswerJson(DescribeUpload(summary, result));
  }

  void DicomRoutes::AnswerDelete(RestResponse& response, ResourceLevel level, const std::string& id)
  {
    // Nearest first; known before the deletion, which may take empty parents with it.
    std::vector<DicomResource> ancestors;
    DicomResource current = GetResource(level, id);
    // For an instance this collects the series, the study and the patient, in that order. Each
    // round replaces `current` by its parent, so the list holds copies; for a patient it stays
    // empty and the answer is null.
    while (current.level != ResourceLevel_Patient &&
           index_.Lookup(current, static_cast<ResourceLevel>(current.level - 1), current.parentId))
      ancestors.push_back(current);

    // The store has the last word: a false from it is a 404 even though GetResource found the
    // resource above.
    if (!store_.Delete(level, id))
      throw HttpError::NotFound("Unknown resource: " + id);

    // The closest ancestor still there, for a client that wants to go back to it.
    Json::Value answer(Json::objectValue);
    answer["RemainingAncestor"] = Json::Value(Json::nullValue);
    for (const DicomResource& ancestor : ancestors)
    {
      DicomResource remaining;
      // Asked of the index again, because the copies describe the state before the deletion. If
      // the last instance of a series took the series with it, the series is not found and the
      // study is returned.
      if (index_.Lookup(remaining, ancestor.level, ancestor.id))
      {
        answer["RemainingAncestor"] = DescribeLink(remaining);
        break;
      }
    }
    response.AnswerJson(answer);
  }

  void DicomRoutes::AnswerLookup(RestResponse& response, const RestRequest& request)
  {
    std::string uid = request.GetBody();
    // Clients send the UID as typed or with DICOM's padding: blanks, line ends or a NUL.
    const size_t first = uid.find_first_not_of(" \t\r\n");
    // The length 5 is needed: built from a plain C string the set would end before its NUL, and a
    // UID padded with one would keep it.
    const size_t last = uid.find_last_not_of(std::string(" \t\r\n\0", 5));
    uid = (first == std::string::npos) ? std::string() : uid.substr(first, last - first + 1);
    if (uid.empty())
      throw HttpError::BadRequest("The body must be a DICOM identifier");

    // A UID that matches nothing gives an empty array and not a 404; if it matches several
    // resources, each gets a link.
    Json::Value answer(Json::arrayValue);
    for (const DicomResource& resource : index_.LookupByUid(uid))
      answer.append(DescribeLink(resource));
    response.AnswerJson(answer);
  }

  // Builds the cache key for the tags of a series from what the answer depends on: the series, the
  // request's arguments and, for each instance, its identifier, file path and size. A new, removed
  // or moved file changes the key, so an old answer is no longer found. Only the index is
  // consulted, which makes the key much cheaper than the answer.
  std::string DicomRoutes::DescribeInstancesTagsRequest(const RestRequest& request,
                                                        const DicomResource& series) const
  {
    std::string key = series.id + "?";
    for (const auto& argument : request.GetArguments())
    {
      // Every argument goes in, even one that the writer ignores: that can cost a second entry for
      // the same text but cannot mix up two formats.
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

  Json::Value DicomRoutes::WriteInstancesTags(const RestRequest& request,
                                              const DicomResource& series) const
  {
    // One writer serves all threads. It is configured before they start and only its const Write
    // is called afterwards.
    TagJsonWriter writer;
    ConfigureWriter(writer, request);

    // The files are parsed on a few threads: parsing is most of the time.
    const std::vector<std::string>& ids = series.children;
    // One slot per instance, made in advance: each thread writes only to the slots whose numbers
    // it drew, so the results need no lock and the vector does not move.
    std::vector<Json::Value> tags(ids.size());
    std::atomic<size_t> next(0);
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&]()
    {
      // Each thread draws the next number from the shared counter until it gets one past the end.
      // With three files the numbers 0, 1 and 2 are handed out once each, and a slow file holds up
      // only its own thread.
      for (size_t i = next++; i < ids.size(); i = next++)
      {
        // An exception that left a std::thread would end the process. The first one is kept for
        // the request's own thread, and the remaining files are still read.
        try
        {
          DicomResource instance;
          std::unique_ptr<DcmFileFormat> file = files_.Load(instance, ids[i]);
          writer.Write(tags[i], *file->getDataset());
        }
        catch (...)
        {
          std::lock_guard<std::mutex> lock(failureMutex);
          if (!failure)
            failure = std::current_exception();
        }
      }
    };
    // hardware_concurrency may return 0, hence the 1. Ten files on eight cores give four threads;
    // an empty series gives 0, and then no worker starts and work() returns at once.
    const size_t threads =
        std::min<size_t>({ids.size(), 4, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread does its share too: four threads are three workers
    // and this one.
    for (size_t i = 1; i < threads; i++)
      workers.emplace_back(work);
    work();
    // All workers must have ended before `failure` and `tags` are read without a lock, and before
    // the locals that the lambda refers to go away.
    for (std::thread& worker : workers)
      worker.join();
    if (failure)
      std::rethrow_exception(failure);

    Json::Value answer(Json::objectValue);
    // swap hands each tree over without copying it.
    for (size_t i = 0; i < ids.size(); i++)
      answer[ids[i]].swap(tags[i]);
    return answer;
  }

  void DicomRoutes::AnswerInstancesTags(RestResponse& response, const RestRequest& request,
                                        const std::string& seriesId)
  {
    const DicomResource series = GetResource(ResourceLevel_Series, seriesId);
    // Taken before the files are read, so that a change during the reading gives the next request
    // another key.
    const std::string key = DescribeInstancesTagsRequest(request, series);
    std::string body;
    // A hit sends the stored JSON text as it is, with no parsing of files and no JSON writing.
    if (instancesTags_.Fetch(body, key))
    {
      response.Answer(body, "application/json");
      return;
    }
    response.AnswerJson(WriteInstancesTags(request, series));
    // Reached only on success: a file that failed or a bad argument throws above, so errors are
    // not stored and the next request tries again.
    instancesTags_.Add(key, response.GetBody());
  }

  void DicomRoutes::AnswerTags(RestResponse& response, const RestRequest& request,
                               const std::string& instanceId)
  {
    TagJsonWriter writer;
    // Before the file is loaded, so that a bad ignore-length is refused without parsing anything.
    ConfigureWriter(writer, request);
    DicomResource instance;
    std::unique_ptr<DcmFileFormat> file = files_.Load(instance, instanceId);
    Json::Value answer;
    writer.Write(answer, *file->getDataset());
    response.AnswerJson(answer);
  }

  void DicomRoutes::AnswerMetadata(RestResponse& response, const RestRequest& request,
                                   const std::string& instanceId)
  {
    const DicomResource instance = files_.GetInstance(instanceId);
    const std::vector<std::string>& segments = request.GetSegments();
    // Without a name the answer lists the two names that the branches below know; keep both in
    // step. Any other name is a 404.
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

  void DicomRoutes::AnswerContent(RestResponse& response, const RestRequest& request,
                                  const std::string& instanceId)
  {
    DicomResource instance;
    std::unique_ptr<DcmFileFormat> file = files_.Load(instance, instanceId);
    const std::vector<std::string>& segments = request.GetSegments();

    // Walk "tag/index/tag/index/.../tag" down the data set.
    DcmItem* item = file->getDataset();
    // The segments before this one are "instances", the identifier and "content". From here on
    // `position` is the next unread segment and `item` the data set or sequence item it applies
    // to. Each round either answers or reads a tag and an index and steps into that item: in
    // "3006-0010/0/0020-0052" the first round enters item 0 and the second answers with the value.
    size_t position = 3;
    for (;;)
    {
      // The path ended on a data set or an item, so its tags are listed.
      if (position == segments.size())
      {
        Json::Value tags(Json::arrayValue);
        for (unsigned long i = 0; i < item->card(); i++)
        {
          std::string name = TagParser::Format(item->getElement(i)->getTag());
          // "0010,0020" becomes "0010-0020", which TagParser reads back when the client appends it
          // to the path.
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
      // OFFalse keeps the search to this level; otherwise a tag inside a nested sequence would be
      // found under a path that does not lead there.
      if (item->findAndGetElement(key, element, OFFalse).bad() || element == nullptr)
        throw HttpError(404, 21, "No such tag: " + segments[position]);
      position++;

      // Only the data set's own pixel data is decoded. The same tag inside a sequence item, such
      // as an icon image, is handled below like another value. `position` is already past the tag
      // here.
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
        // A text that is no number is a bad request, while a number past the end is a 404: "7" in
        // a sequence of three items.
        if (!ParseIndex(index, segments[position]))
          throw HttpError::BadRequest("Not an item index: " + segments[position]);
        if (index >= sequence->card())
          throw HttpError::NotFound("No such item: " + segments[position]);
        // The item stays owned by the sequence, and that by `file`, which must therefore live
        // until the walk ends.
        item = sequence->getItem(index);
        position++;
        continue;
      }

      // Everything but a sequence is a leaf, so a further segment leads nowhere.
      if (position != segments.size())
        throw HttpError::NotFound("A value has no children");

      std::string text;
      Uint8* bytes = nullptr;
      const DcmEVR vr = element->ident();
      // OB and UN values go out as raw bytes, copied from memory that the element owns. If DCMTK
      // gives no bytes, the value is tried as text like the other representations, so a failure is
      // reported only when both ways fail.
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

  void DicomRoutes::AnswerFile(RestResponse& response, const std::string& instanceId)
  {
    std::string bytes;
    // The bytes are sent as they were read, without building a data set, so the image is not
    // decompressed on this route.
    if (!files_.ReadInstanceFile(bytes, instanceId))
      throw HttpError::NotFound("Unknown instance: " + instanceId);
    response.Answer(bytes, "application/dicom");
    response.AddHeader("Content-Disposition", "filename=\"" + instanceId + ".dcm\"");
  }
} // namespace KraleDevServer
