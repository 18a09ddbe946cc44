// Opens the file of an indexed instance: for routes (parsed) and for plug-ins (raw bytes).
#include "dicom/InstanceFiles.h"

#include "common/HttpError.h"
#include "dicom/DicomFileLoader.h"
#include "dicom/DicomIndex.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace KraleDevServer
{
  // Turns an instance identifier into its index entry, then into its file's content, read from
  // disk on each call. Load goes through GetInstance and so throws 404 for an unknown identifier,
  // while ReadInstanceFile looks it up itself and returns false.
  DicomResource InstanceFiles::GetInstance(const std::string& instanceId) const
  {
    DicomResource instance;
    if (!index_.Lookup(instance, ResourceLevel_Instance, instanceId))
      throw HttpError::NotFound("Unknown instance: " + instanceId);
    return instance;
  }

  bool InstanceFiles::IsGone(const DicomResource& instance) const
  {
    // A deletion moves the file first, then drops the instance from the index: between the two,
    // or once the index has forgotten it, a read finds no file.
    DicomResource current;
    std::error_code error;
    return !index_.Lookup(current, ResourceLevel_Instance, instance.id) ||
           current.filePath != instance.filePath ||
           !std::filesystem::exists(std::filesystem::symlink_status(instance.filePath, error));
  }

  std::unique_ptr<DcmFileFormat> InstanceFiles::Load(DicomResource& instance,
                                                     const std::string& instanceId) const
  {
    instance = GetInstance(instanceId);
    std::string error;
    std::unique_ptr<DcmFileFormat> file =
        DicomFileLoader::LoadFile(error, instance.filePath, false);
    if (!file && IsGone(instance))
      throw HttpError::NotFound("Unknown instance: " + instanceId + " (deleted)");
    if (!file)
      throw HttpError(500, 13, "The file of instance " + instanceId + " cannot be read: " + error);
    DicomFileLoader::ConvertToUtf8(*file);
    return file;
  }

  bool InstanceFiles::ReadInstanceFile(std::string& bytes, const std::string& instanceId)
  {
    bytes.clear();
    DicomResource instance;
    if (!index_.Lookup(instance, ResourceLevel_Instance, instanceId))
      return false;
    std::ifstream file(instance.filePath, std::ios::binary);
    if (!file && IsGone(instance))
      return false;
    if (!file)
      throw HttpError(500, 13, "The file of instance " + instanceId + " cannot be read");
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
  }
} // namespace KraleDevServer
