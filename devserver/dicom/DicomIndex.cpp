// The in-memory index of the patients, studies, series and instances of the DICOM folder.
#include "dicom/DicomIndex.h"

#include "dicom/ResourceIdentifiers.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace KraleDevServer
{
  namespace
  {
    // The leading integer of a tag value ("20240131", "12", " 3"); 0 when there is none.
    int64_t ReadSortNumber(const std::map<std::string, std::string>& tags, const char* tag)
    {
      // Patients are added without a sort tag, so they all get 0 and are ordered by identifier
      // alone.
      if (tag == nullptr)
        return 0;
      const auto found = tags.find(tag);
      if (found == tags.end())
        return 0;
      // Stops at the first character that is not part of the number, and a value too large is
      // clamped to the limit of the type rather than wrapped.
      return std::strtoll(found->second.c_str(), nullptr, 10);
    }
  } // namespace

  // Returns the resource with this identifier, creating it and linking it to its parent if needed.
  // An existing one is left untouched, so the tags of the first instance added stay in force. The
  // caller holds the exclusive lock and has already created the parent.
  DicomResource& DicomIndex::Ensure(ResourceLevel level, const std::string& id,
                                    const std::string& parentId, const std::string& uid,
                                    const std::map<std::string, std::string>& tags,
                                    const char* sortTag)
  {
    Resources& resources = GetLevel(level);
    auto found = resources.find(id);
    if (found != resources.end())
      return found->second;

    DicomResource& resource = resources[id];
    resource.level = level;
    resource.id = id;
    resource.parentId = parentId;
    resource.uid = uid;
    resource.mainTags = tags;
    resource.sortNumber = ReadSortNumber(tags, sortTag);
    // Comes after the fields are set, because InsertChild looks the new resource up to compare its
    // sort number.
    if (level != ResourceLevel_Patient)
      InsertChild(static_cast<ResourceLevel>(level - 1), parentId, id);
    return resource;
  }

  // Orders by number, then by identifier, so two different resources never tie: series 2 comes
  // before series 10, which a comparison of texts would reverse. Both must be in the index, or
  // at() throws. It takes no lock, since its callers hold one and a std::shared_mutex must not be
  // locked twice by the same thread.
  bool DicomIndex::Precedes(ResourceLevel level, const std::string& a, const std::string& b) const
  {
    const DicomResource& first = GetLevel(level).at(a);
    const DicomResource& second = GetLevel(level).at(b);
    if (first.sortNumber != second.sortNumber)
      return first.sortNumber < second.sortNumber;
    return a < b;
  }

  void DicomIndex::InsertChild(ResourceLevel parentLevel, const std::string& parentId,
                               const std::string& childId)
  {
    std::vector<std::string>& children = GetLevel(parentLevel).at(parentId).children;
    const ResourceLevel childLevel = static_cast<ResourceLevel>(parentLevel + 1);
    // The binary search relies on the list being sorted already, which holds as long as children
    // are added only here. With children numbered 1 and 3, a child numbered 2 goes to position 1.
    // Duplicates are not looked for: callers pass only children they have just created.
    const auto position = std::lower_bound(children.begin(), children.end(), childId,
                                           [&](const std::string& a, const std::string& b)
                                           { return Precedes(childLevel, a, b); });
    children.insert(position, childId);
  }

  DicomIndex::AddResult DicomIndex::Add(const InstanceSummary& summary)
  {
    // Worked out from the summary alone, so this needs no lock.
    const std::string patientId = ResourceIdentifiers::Patient(summary.patientId);
    const std::string studyId = ResourceIdentifiers::Study(summary.patientId, summary.studyUid);
    const std::string seriesId =
        ResourceIdentifiers::Series(summary.patientId, summary.studyUid, summary.seriesUid);
    const std::string instanceId = summary.GetInstanceId();

    // Held from the test to the last insertion: of two threads adding the same instance, one gets
    // AlreadyStored, and no reader sees a series before its instance is in place.
    std::unique_lock<std::shared_mutex> lock(mutex_);
    if (GetLevel(ResourceLevel_Instance).count(instanceId) > 0)
      return AddResult_AlreadyStored;

    // From the top down, as each level is inserted into the children of the one before.
    Ensure(ResourceLevel_Patient, patientId, "", summary.patientId, summary.patientTags, nullptr);
    Ensure(ResourceLevel_Study, studyId, patientId, summary.studyUid, summary.studyTags,
           "StudyDate");
    Ensure(ResourceLevel_Series, seriesId, studyId, summary.seriesUid, summary.seriesTags,
           "SeriesNumber");

    // The instance's own fields must be in place before it is sorted among its siblings.
    DicomResource instance;
    instance.level = ResourceLevel_Instance;
    instance.id = instanceId;
    instance.parentId = seriesId;
    instance.uid = summary.sopInstanceUid;
    instance.mainTags = summary.instanceTags;
    instance.sortNumber = ReadSortNumber(summary.instanceTags, "InstanceNumber");
    instance.filePath = summary.filePath;
    instance.fileSize = summary.fileSize;
    instance.transferSyntax = summary.transferSyntax;
    instance.sopClassUid = summary.sopClassUid;
    GetLevel(ResourceLevel_Instance)[instanceId] = instance;
    // After the instance is in its map, where the comparison looks for it.
    InsertChild(ResourceLevel_Series, seriesId, instanceId);
    return AddResult_Added;
  }

  bool DicomIndex::HasInstance(const std::string& instanceId) const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return GetLevel(ResourceLevel_Instance).count(instanceId) > 0;
  }

  bool DicomIndex::Lookup(DicomResource& target, ResourceLevel level, const std::string& id) const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    const Resources& resources = GetLevel(level);
    const auto found = resources.find(id);
    if (found == resources.end())
      return false;
    // Copied under the lock, so the caller's resource stays valid if another thread removes the
    // entry afterwards.
    target = found->second;
    return true;
  }

  std::vector<std::string> DicomIndex::List(ResourceLevel level) const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& resource : GetLevel(level))
      ids.push_back(resource.first);
    // Gives the whole level the order used for children lists, instead of the order of the
    // container.
    std::stable_sort(ids.begin(), ids.end(),
                     [&](const std::string& a, const std::string& b)
                     { return Precedes(level, a, b); });
    return ids;
  }

  // Scans the whole index, from patients down to instances, so its cost grows with the folder. The
  // uid of a patient is the patient ID, so that matches as well, and one value may give several
  // results.
  std::vector<DicomResource> DicomIndex::LookupByUid(const std::string& uid) const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    std::vector<DicomResource> result;
    for (int level = ResourceLevel_Patient; level <= ResourceLevel_Instance; level++)
    {
      for (const auto& resource : levels_[level])
      {
        if (resource.second.uid == uid)
          result.push_back(resource.second);
      }
    }
    return result;
  }

  // Removes a resource and everything below it, children first, collecting the paths of the
  // instances. The caller holds the exclusive lock and must itself take the identifier out of the
  // parent's list.
  void DicomIndex::RemoveLocked(std::vector<std::string>& removedFiles, ResourceLevel level,
                                const std::string& id)
  {
    Resources& resources = GetLevel(level);
    const auto found = resources.find(id);
    if (found == resources.end())
      return;
    // A copy, so the children's identifiers passed down by reference do not live in an entry being
    // erased.
    const DicomResource resource = found->second;
    for (const std::string& child : resource.children)
      RemoveLocked(removedFiles, static_cast<ResourceLevel>(level + 1), child);
    if (level == ResourceLevel_Instance)
      removedFiles.push_back(resource.filePath);
    resources.erase(id);
  }

  // Changes the index only: the paths are handed back for the caller to delete the files. An
  // unknown identifier gives false and an empty list.
  bool DicomIndex::Remove(std::vector<std::string>& removedFiles, ResourceLevel level,
                          const std::string& id)
  {
    removedFiles.clear();
    std::unique_lock<std::shared_mutex> lock(mutex_);
    const auto found = GetLevel(level).find(id);
    if (found == GetLevel(level).end())
      return false;

    // Saved now, because the entry is gone after RemoveLocked.
    std::string parentId = found->second.parentId;
    std::string childId = id;
    RemoveLocked(removedFiles, level, id);

    // Parents left without children go too: an empty series is no series.
    for (int parentLevel = level - 1; parentLevel >= ResourceLevel_Patient; parentLevel--)
    {
      DicomResource& parent = levels_[parentLevel].at(parentId);
      // Closes the gap without reordering the others, so the list stays sorted for the next
      // insertion.
      parent.children.erase(std::remove(parent.children.begin(), parent.children.end(), childId),
                            parent.children.end());
      // A parent that keeps a child stays, and so do those above it. Removing the only instance of
      // one of a study's two series erases that series, takes it off the study's list and stops
      // there.
      if (!parent.children.empty())
        break;
      childId = parentId;
      // Read before the erase below, which destroys the resource that parent refers to.
      parentId = parent.parentId;
      levels_[parentLevel].erase(childId);
    }
    return true;
  }

  // Since emptied parents are removed, a patient, study or series counted here has at least one
  // instance.
  size_t DicomIndex::GetCount(ResourceLevel level) const
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    return GetLevel(level).size();
  }
} // namespace KraleDevServer
