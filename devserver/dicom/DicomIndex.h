// The in-memory index of the patients, studies, series and instances of the DICOM folder.
#pragma once

#include "dicom/DicomResource.h"
#include "dicom/InstanceSummary.h"

#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

namespace KraleDevServer
{
  // Safe for concurrent use: lookups share a lock, changes take it alone. Every lookup hands out
  // copies, so a caller never holds a reference into the index.
  class DicomIndex
  {
  public:
    enum AddResult
    {
      AddResult_Added,
      AddResult_AlreadyStored
    };

    // Adds an instance and creates its parents as needed. An instance whose identifier is already
    // known is left as it is (AddResult_AlreadyStored): the first file wins.
    AddResult Add(const InstanceSummary& summary);

    // Whether an instance of that identifier is indexed (so that a new file may be written for it).
    bool HasInstance(const std::string& instanceId) const;

    bool Lookup(DicomResource& target, ResourceLevel level, const std::string& id) const;

    // Identifiers of a level, in display order.
    std::vector<std::string> List(ResourceLevel level) const;

    // Resources whose own DICOM identifier (PatientID, Study/Series/SOP Instance UID) is `uid`,
    // patients first.
    std::vector<DicomResource> LookupByUid(const std::string& uid) const;

    // Removes a resource with everything below it, and parents left empty. Fills the paths of the
    // files of the removed instances. False for an unknown resource.
    bool Remove(std::vector<std::string>& removedFiles, ResourceLevel level, const std::string& id);

    size_t GetCount(ResourceLevel level) const;

  private:
    typedef std::map<std::string, DicomResource> Resources;

    Resources& GetLevel(ResourceLevel level) { return levels_[level]; }
    const Resources& GetLevel(ResourceLevel level) const { return levels_[level]; }

    DicomResource& Ensure(ResourceLevel level, const std::string& id, const std::string& parentId,
                          const std::string& uid, const std::map<std::string, std::string>& tags,
                          const char* sortTag);
    void InsertChild(ResourceLevel parentLevel, const std::string& parentId,
                     const std::string& childId);
    void RemoveLocked(std::vector<std::string>& removedFiles, ResourceLevel level,
                      const std::string& id);
    bool Precedes(ResourceLevel level, const std::string& a, const std::string& b) const;

    mutable std::shared_mutex mutex_;
    Resources levels_[4];
  };
} // namespace KraleDevServer
