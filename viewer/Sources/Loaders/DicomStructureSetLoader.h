// The RT structure set loader: reads the structure set instance, finds on the server every CT
// instance its contours reference and reads their geometry, and hands the structures to the
// views as a slicer whose slices are polyline layers.
#pragma once

#include "Loaders/LoaderStateMachine.h"
#include "Messages/IObservable.h"
#include "Messages/OriginMessage.h"
#include "Volumes/DicomStructureSet.h"
#include "Volumes/IVolumeSlicer.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VelkoraKrale
{
  class DicomInstanceParameters;
  class VelkoraSeriesVolumeProgressiveLoader;

  class DicomStructureSetLoader : public LoaderStateMachine,
                                  public IObservable,
                                  public IVolumeSlicer
  {
  public:
    // Every referenced CT instance has been added (sent once).
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, StructuresReady, DicomStructureSetLoader);

    // One more referenced CT instance has been added.
    KRALE_DECLARE_ORIGIN_MESSAGE(__FILE__, __LINE__, StructuresUpdated, DicomStructureSetLoader);

    // Finds the CT instances of SOP Instance UIDs and hands their tags to the loader.
    class IInstanceLookupHandler
    {
    public:
      virtual ~IInstanceLookupHandler() {}

      virtual void RetrieveReferencedSlices(const std::set<std::string>& sopInstanceUids) = 0;
    };

    // Through the server's REST interface: one lookup of each UID ("/tools/lookup"), at most
    // four at a time on a machine of its own, then the tags of the instance found, requested
    // on the loader's machine. A failed lookup stops the remaining ones only.
    class RestInstanceLookupHandler : public LoaderStateMachine, public IInstanceLookupHandler
    {
    private:
      class LookupInstance;

      DicomStructureSetLoader& loader_;

      RestInstanceLookupHandler(ILoadersContext& context, DicomStructureSetLoader& loader);

    public:
      // Subscribed as a machine; `loader` outlives it (it owns it).
      static std::shared_ptr<RestInstanceLookupHandler> Create(ILoadersContext& context,
                                                               DicomStructureSetLoader& loader);

      void RetrieveReferencedSlices(const std::set<std::string>& sopInstanceUids) override;
    };

  private:
    friend class SeriesInstanceLookupHandler;

    class AddReferencedInstance;
    class LoadStructure;
    class Slice;

    ILoadersContext& loadersContext_;
    std::unique_ptr<DicomStructureSet> content_;
    uint64_t revision_;
    std::string instanceId_;
    unsigned int countProcessedInstances_;
    unsigned int countReferencedInstances_;
    bool structuresReady_;
    std::vector<std::string> initiallyVisibleStructures_;
    std::vector<bool> visibility_;
    std::shared_ptr<IInstanceLookupHandler> instanceLookupHandler_;

    explicit DicomStructureSetLoader(ILoadersContext& context);

    void SetContent(std::unique_ptr<DicomStructureSet> content);

    void AddReferencedSlice(const std::string& tags);

    // A referenced slice of the CT series loaded beside the structures, from its own tags.
    void AddSeriesSlice(const DicomInstanceParameters& slice);

    // A referenced CT instance that the server does not hold: its contours keep no slice.
    void SkipReferencedSlice(const std::string& sopInstanceUid);

    // Counts one referenced instance as processed; the last one makes the structures ready.
    void CountProcessedInstance();

    void MarkStructuresReady();

  public:
    // Subscribed as a machine on `context`, which must outlive it, with its REST lookup
    // handler on the same context.
    static std::shared_ptr<DicomStructureSetLoader> Create(ILoadersContext& context);

    ~DicomStructureSetLoader() override;

    // Once only (ErrorCode_BadSequenceOfCalls afterwards): `instanceId` is the server's
    // identifier of the structure set. The structures named in `initiallyVisibleStructures`
    // (exact names) are drawn; the single entry "*" draws them all.
    void LoadInstance(const std::string& instanceId,
                      const std::vector<std::string>& initiallyVisibleStructures);

    // Before LoadInstance: the referenced slices of the CT series that `series` loads are placed
    // from its instances' tags (waiting for them if need be) instead of one lookup and one tags
    // request each; only the others, or all of them when the series fails, are looked up.
    void PlaceOnSeries(const std::shared_ptr<VelkoraSeriesVolumeProgressiveLoader>& series);

    bool HasContent() const { return content_ != nullptr; }

    // ErrorCode_BadSequenceOfCalls before the structure set is read.
    const DicomStructureSet& GetContent() const;

    uint64_t GetRevision() const { return revision_; }

    bool AreStructuresReady() const { return structuresReady_; }

    unsigned int GetCountReferencedInstances() const { return countReferencedInstances_; }

    unsigned int GetCountProcessedInstances() const { return countProcessedInstances_; }

    std::unique_ptr<IExtractedSlice> CutSlice(const PlaneGeometry& cuttingPlane) override;
  };
} // namespace VelkoraKrale
