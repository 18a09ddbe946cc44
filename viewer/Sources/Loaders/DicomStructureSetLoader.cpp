// The structure set loader's chain of requests, its instance lookups and its slices.
#include "Loaders/DicomStructureSetLoader.h"

#include "Loaders/FullVelkoraDataset.h"
#include "Loaders/SeriesInstanceLookupHandler.h"
#include "Scene2D/PolylineSceneLayer.h"
#include "Volumes/DicomInstanceParameters.h"

#include "Core/VelkoraAssert.h"
#include "Core/VelkoraException.h"
#include "DicomFormat/DicomMap.h"
#include "Geometry/SpatialToolbox.h"
#include "Logging/Logging.h"
#include "Toolbox/Toolbox.h"

#include <json/value.h>

#include <sstream>

namespace VelkoraKrale
{
  namespace
  {
    // The caller owns the returned command; the callers here attach a payload and pass it to
    // Schedule. The unique_ptr frees it if one of the setters throws.
    VelkoraRestApiCommand* CreateGet(const std::string& uri, const char* caller)
    {
      std::unique_ptr<VelkoraRestApiCommand> command(new VelkoraRestApiCommand);
      command->SetUri(uri);
      command->SetCallerText(caller);
      command->SetHttpHeader("Accept-Encoding", "gzip");
      return command.release();
    }

    // The ID of the one instance that a lookup answer names, or false.
    bool ReadLookupAnswer(std::string& id, const Json::Value& lookup)
    {
      // More than one match is refused as well, since nothing here could choose between them. `id`
      // is written only on success.
      if (!lookup.isArray() || lookup.size() != 1)
      {
        return false;
      }
      const Json::Value& resource = lookup[0];
      // The types are checked before asString() is called, because jsoncpp throws when an object
      // or array is converted to a string. "Path" must be present, but its value is not read.
      if (!resource.isObject() || !resource.isMember("Type") || !resource["Type"].isString() ||
          !resource.isMember("Path") || !resource.isMember("ID") || !resource["ID"].isString() ||
          resource["Type"].asString() != "Instance")
      {
        return false;
      }
      id = resource["ID"].asString();
      return true;
    }
  } // namespace

  // The answer of the tags of a referenced CT instance.
  class DicomStructureSetLoader::AddReferencedInstance : public LoaderStateMachine::State
  {
  private:
    std::string sopInstanceUid_;

  public:
    AddReferencedInstance(DicomStructureSetLoader& loader, const std::string& sopInstanceUid)
        : State(loader), sopInstanceUid_(sopInstanceUid)
    {
    }

    void Handle(const VelkoraRestApiCommand::SuccessMessage& message) override
    {
      GetLoader<DicomStructureSetLoader>().AddReferencedSlice(message.GetAnswer());
    }
  };

  // The answer of a lookup of a SOP Instance UID.
  class DicomStructureSetLoader::RestInstanceLookupHandler::LookupInstance
      : public LoaderStateMachine::State
  {
  private:
    // Kept apart from the state's own machine, which is the lookup handler: the tags request and
    // the counting belong to the structure set loader.
    DicomStructureSetLoader& loader_;
    std::string sopInstanceUid_;

  public:
    LookupInstance(RestInstanceLookupHandler& handler, DicomStructureSetLoader& loader,
                   const std::string& sopInstanceUid)
        : State(handler), loader_(loader), sopInstanceUid_(sopInstanceUid)
    {
    }

    void Handle(const VelkoraRestApiCommand::SuccessMessage& message) override
    {
      // Structure sets often reference CT slices that were never sent to this server (another
      // reconstruction, a cropped series): the other lookups go on.
      Json::Value lookup;
      const bool parsed = Velkora::Toolbox::ReadJson(lookup, message.GetAnswer());
      // An empty array is a regular answer and must be tested before ReadLookupAnswer, which would
      // reject it. Skipping still counts the UID, so the remaining ones can complete the load.
      if (parsed && lookup.isArray() && lookup.empty())
      {
        loader_.SkipReferencedSlice(sopInstanceUid_);
        return;
      }

      std::string id;
      if (!parsed || !ReadLookupAnswer(id, lookup))
      {
        std::ostringstream headers;
        for (const auto& header : message.GetAnswerHeaders())
        {
          headers << "\nkey: \"" << header.first << "\" value: \"" << header.second << "\"\n";
        }
        // The answer and its headers are logged here because the exception carries only an error
        // code. This UID is then not counted as processed, so the count stays below the number of
        // references and StructuresReady is not sent.
        LOG(ERROR) << "Unknown resource! message.GetAnswer() = " << message.GetAnswer()
                   << " message.GetAnswerHeaders() = " << headers.str();
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadJson);
      }

      VelkoraRestApiCommand* tags =
          CreateGet("/instances/" + id + "/tags",
                    "DicomStructureSetLoader::RestInstanceLookupHandler::LookupInstance");
      // The payload is bound to the loader, so the tags answer is handled there and ends in
      // AddReferencedSlice, which counts the UID. A UID is thus counted after its second request,
      // not after the lookup.
      tags->AttachPayload(new AddReferencedInstance(loader_, sopInstanceUid_));
      loader_.Schedule(tags);
    }
  };

  // The answer of the structure set's own tags.
  class DicomStructureSetLoader::LoadStructure : public LoaderStateMachine::State
  {
  public:
    explicit LoadStructure(DicomStructureSetLoader& loader) : State(loader) {}

    void Handle(const VelkoraRestApiCommand::SuccessMessage& message) override
    {
      const FullVelkoraDataset dataset(message.GetAnswer());
      // SetContent also starts the lookups of the referenced instances, so the next step of the
      // chain begins inside this call.
      GetLoader<DicomStructureSetLoader>().SetContent(std::make_unique<DicomStructureSet>(dataset));
    }
  };

  // The structures under one cutting plane, as of the loader's revision when cut.
  class DicomStructureSetLoader::Slice : public IVolumeSlicer::IExtractedSlice
  {
  private:
    // A reference to the structure set that the loader owns, so a slice must not be used after the
    // loader is destroyed. The visibility flags, in contrast, are copied.
    const DicomStructureSet& content_;
    uint64_t revision_;
    bool isValid_;
    std::vector<bool> visibility_;

  public:
    Slice(const DicomStructureSet& content, uint64_t revision, const PlaneGeometry& cuttingPlane,
          const std::vector<bool>& visibility)
        : content_(content), revision_(revision), visibility_(visibility)
    {
      // Along the contour planes, or across them along either axis of the view.
      const Vector normal = content.GetNormal();
      bool isOpposite = false;
      // For contours drawn in planes with normal (0, 0, 1), an axial view passes by its normal,
      // and a coronal or sagittal view passes by the in-plane axis that runs along z. An oblique
      // view with none of its three directions along z is invalid. The sense of the direction does
      // not matter, so isOpposite is not read.
      isValid_ =
          SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, cuttingPlane.GetNormal()) ||
          SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, cuttingPlane.GetAxisX()) ||
          SpatialToolbox::IsParallelOrOpposite(isOpposite, normal, cuttingPlane.GetAxisY());
    }

    bool IsValid() override { return isValid_; }

    uint64_t GetRevision() override { return revision_; }

    // The cutting is done here and not in the constructor, so asking a slice for its validity or
    // revision costs no contour work. All visible structures go into one layer, each in its own
    // colour; the configurator has no influence.
    std::unique_ptr<ISceneLayer> CreateSceneLayer(ILayerStyleConfigurator* /* configurator */,
                                                  const PlaneGeometry& cuttingPlane) override
    {
      std::unique_ptr<PolylineSceneLayer> layer(new PolylineSceneLayer);
      layer->SetThickness(2.0);
      for (size_t i = 0; i < content_.GetStructuresCount(); i++)
      {
        // An empty vector means that no selection exists and everything is drawn. It differs from
        // a vector of false flags, which draws nothing.
        if (visibility_.empty() || visibility_[i])
        {
          uint8_t red = 0;
          uint8_t green = 0;
          uint8_t blue = 0;
          content_.GetStructureColor(red, green, blue, i);
          content_.CutStructure(*layer, i, cuttingPlane, red, green, blue);
        }
      }
      return layer;
    }
  };

  DicomStructureSetLoader::RestInstanceLookupHandler::RestInstanceLookupHandler(
      ILoadersContext& context, DicomStructureSetLoader& loader)
      : LoaderStateMachine(context), loader_(loader)
  {
  }

  std::shared_ptr<DicomStructureSetLoader::RestInstanceLookupHandler>
  DicomStructureSetLoader::RestInstanceLookupHandler::Create(ILoadersContext& context,
                                                             DicomStructureSetLoader& loader)
  {
    // The constructor is private, so std::make_shared could not call it. PostConstructor must
    // follow once the shared_ptr owns the object, because a constructor has no owning pointer to
    // itself yet.
    std::shared_ptr<RestInstanceLookupHandler> handler(
        new RestInstanceLookupHandler(context, loader));
    handler->PostConstructor();
    return handler;
  }

  void DicomStructureSetLoader::RestInstanceLookupHandler::RetrieveReferencedSlices(
      const std::set<std::string>& sopInstanceUids)
  {
    for (const std::string& uid : sopInstanceUids)
    {
      std::unique_ptr<VelkoraRestApiCommand> command(new VelkoraRestApiCommand);
      command->SetMethod(Velkora::HttpMethod_Post);
      command->SetUri("/tools/lookup");
      command->SetBody(uid);
      command->SetCallerText("DicomStructureSetLoader::RestInstanceLookupHandler");
      // The payload carries the UID because an empty lookup answer does not say which instance was
      // asked for.
      command->AttachPayload(new LookupInstance(*this, loader_, uid));
      Schedule(command.release());
    }
  }

  DicomStructureSetLoader::DicomStructureSetLoader(ILoadersContext& context)
      : LoaderStateMachine(context), loadersContext_(context), revision_(0),
        countProcessedInstances_(0), countReferencedInstances_(0), structuresReady_(false)
  {
  }

  std::shared_ptr<DicomStructureSetLoader> DicomStructureSetLoader::Create(ILoadersContext& context)
  {
    std::shared_ptr<DicomStructureSetLoader> loader(new DicomStructureSetLoader(context));
    // The handler receives a reference to the loader that owns it, so it can only be made once the
    // loader exists. It must be set before LoadInstance, whose answer leads to its use in
    // SetContent.
    loader->instanceLookupHandler_ = RestInstanceLookupHandler::Create(context, *loader);
    loader->PostConstructor();
    return loader;
  }

  DicomStructureSetLoader::~DicomStructureSetLoader()
  {
    LOG(TRACE) << "DicomStructureSetLoader::~DicomStructureSetLoader()";
  }

  void
  DicomStructureSetLoader::LoadInstance(const std::string& instanceId,
                                        const std::vector<std::string>& initiallyVisibleStructures)
  {
    // Comes before the fields are set, so that a refused second call leaves the instance ID and
    // the names of the first load untouched.
    Start();
    instanceId_ = instanceId;
    initiallyVisibleStructures_ = initiallyVisibleStructures;

    // The Contour Data (3006,0050) is asked for whatever its length.
    VelkoraRestApiCommand* command =
        CreateGet("/instances/" + instanceId + "/tags?ignore-length=3006-0050",
                  "DicomStructureSetLoader::LoadInstance");
    command->AttachPayload(new LoadStructure(*this));
    Schedule(command);
  }

  void DicomStructureSetLoader::PlaceOnSeries(
      const std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>& series)
  {
    VELKORA_THROW_IF("DicomStructureSetLoader", content_ != nullptr || series == nullptr,
                     Velkora::ErrorCode_BadSequenceOfCalls);
    instanceLookupHandler_ =
        SeriesInstanceLookupHandler::Create(*this, series, instanceLookupHandler_);
  }

  void DicomStructureSetLoader::SetContent(std::unique_ptr<DicomStructureSet> content)
  {
    content_ = std::move(content);

    // The star works only as the single entry. In a list such as "*", "Lung" it is compared as an
    // ordinary structure name, and an empty list leaves every structure hidden.
    const bool all =
        (initiallyVisibleStructures_.size() == 1 && initiallyVisibleStructures_[0] == "*");
    const std::set<std::string> names(initiallyVisibleStructures_.begin(),
                                      initiallyVisibleStructures_.end());
    visibility_.assign(content_->GetStructuresCount(), false);
    for (size_t i = 0; i < visibility_.size(); i++)
    {
      visibility_[i] = all || names.count(content_->GetStructureName(i)) > 0;
    }

    std::set<std::string> instances;
    content_->ListReferencedInstances(instances);
    std::set<std::string> uids;
    for (const std::string& instance : instances)
    {
      // Stripping comes before the set removes duplicates: "1.2.3 " and "1.2.3" become one UID,
      // hence one lookup and a count of 1. Counting the raw strings would expect an answer that is
      // never requested.
      const std::string uid = Velkora::Toolbox::StripSpaces(instance);
      if (!uid.empty())
      {
        uids.insert(uid);
      }
    }
    // Must be set before the lookups are scheduled, since CountProcessedInstance compares against
    // it to recognise the last answer.
    countReferencedInstances_ = static_cast<unsigned int>(uids.size());
    if (uids.empty())
    {
      // Contours without CT references (no Contour Image Sequence): nothing more will come.
      MarkStructuresReady();
      return;
    }
    instanceLookupHandler_->RetrieveReferencedSlices(uids);
  }

  void DicomStructureSetLoader::AddReferencedSlice(const std::string& tags)
  {
    Json::Value json;
    if (!Velkora::Toolbox::ReadJson(json, tags))
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadJson);
    }
    Velkora::DicomMap map;
    map.ReadFromTagsJson(json, false, false);
    // content_ is set by now, because the lookups that lead here start from SetContent. The slice
    // is added before it is counted, since the last count runs CheckReferencedSlices on the
    // complete set.
    content_->AddReferencedSlice(map);
    CountProcessedInstance();
  }

  void DicomStructureSetLoader::AddSeriesSlice(const DicomInstanceParameters& slice)
  {
    // As from the slice's tags: 1 mm where the series states no thickness.
    content_->AddReferencedSlice(slice.GetSopInstanceUid(), slice.GetSeriesInstanceUid(),
                                 slice.GetGeometry(),
                                 slice.HasSliceThickness() ? slice.GetSliceThickness() : 1.0);
    CountProcessedInstance();
  }

  void DicomStructureSetLoader::SkipReferencedSlice(const std::string& sopInstanceUid)
  {
    LOG(WARNING) << "The RT-STRUCT references a CT instance that the server does not hold, its "
                 << "contours are placed by their own points: " << sopInstanceUid;
    CountProcessedInstance();
  }

  // Each UID must arrive here exactly once, whether added or skipped. With 3 UIDs the revision
  // goes to 1, 2 and 3, with one StructuresUpdated each; the third call then checks the slices and
  // MarkStructuresReady raises the revision to 4.
  void DicomStructureSetLoader::CountProcessedInstance()
  {
    countProcessedInstances_++;
    revision_++;
    Broadcast(StructuresUpdated(*this));

    if (countProcessedInstances_ == countReferencedInstances_)
    {
      content_->CheckReferencedSlices();
      MarkStructuresReady();
    }
  }

  void DicomStructureSetLoader::MarkStructuresReady()
  {
    // Raised once more so that a slice cut before CheckReferencedSlices has an older revision than
    // one cut afterwards.
    revision_++;
    VELKORA_ASSERT(!structuresReady_);
    // Set before the broadcast, so an observer that calls AreStructuresReady from its handler
    // already gets true.
    structuresReady_ = true;
    Broadcast(StructuresReady(*this));
  }

  const DicomStructureSet& DicomStructureSetLoader::GetContent() const
  {
    VELKORA_THROW_IF("DicomStructureSetLoader", content_ == nullptr,
                     Velkora::ErrorCode_BadSequenceOfCalls);
    return *content_;
  }

  std::unique_ptr<IVolumeSlicer::IExtractedSlice>
  DicomStructureSetLoader::CutSlice(const PlaneGeometry& cuttingPlane)
  {
    // A view may ask for a slice while the structure set is still loading: it gets an invalid
    // slice, where GetContent would throw.
    if (content_ == nullptr)
    {
      return std::make_unique<IVolumeSlicer::InvalidSlice>();
    }
    // Slice indexes the flags by structure number, so a vector that is neither empty nor of
    // matching size must stop here.
    if (visibility_.size() != content_->GetStructuresCount() && !visibility_.empty())
    {
      Velkora::Internals::ThrowAssertionFailure(
          "(visibility_.size() == content_.GetStructuresCount()) || (visibility_.size() == 0u)");
    }
    return std::make_unique<Slice>(*content_, revision_, cuttingPlane, visibility_);
  }
} // namespace VelkoraKrale
