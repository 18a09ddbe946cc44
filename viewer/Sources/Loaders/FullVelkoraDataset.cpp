// Navigation of the server's full tag JSON by DICOM path.
#include "Loaders/FullVelkoraDataset.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

namespace VelkoraKrale
{
  namespace
  {
    bool IsWellFormed(const Json::Value& member)
    {
      return member.isObject() && member.isMember("Name") && member["Name"].isString() &&
             member.isMember("Type") && member["Type"].isString() && member.isMember("Value");
    }

    // Returns a pointer into the JSON tree, or null if the tag is absent; operator[] would not
    // tell an absent member from a stored null. `object` must be a JSON object, which the
    // constructor checks for the root and Lookup for each item.
    const Json::Value* FindMember(const Json::Value& object, const Velkora::DicomTag& tag)
    {
      const std::string name = tag.Format();
      return object.find(name.data(), name.data() + name.size());
    }

    void CheckSequence(const Json::Value& member)
    {
      if (!IsWellFormed(member) || member["Type"].asString() != "Sequence" ||
          !member["Value"].isArray())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }
    }
  } // namespace

  FullVelkoraDataset::FullVelkoraDataset(const std::string& content)
  {
    if (!Velkora::Toolbox::ReadJson(root_, content) || !root_.isObject())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
    }
  }

  const Json::Value* FullVelkoraDataset::Lookup(const Velkora::DicomPath& path) const
  {
    const Json::Value* item = &root_;
    for (size_t level = 0; level < path.GetPrefixLength(); level++)
    {
      const Json::Value* member = FindMember(*item, path.GetPrefixTag(level));
      // A tag missing on the way is an error, whereas a missing final tag gives a null result that
      // the getters report as false.
      if (member == nullptr)
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }
      CheckSequence(*member);
      // Tested before the index is read, because a universal level stands for all items and names
      // no single one.
      if (path.IsPrefixUniversal(level))
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadSequenceOfCalls);
      }
      const Json::Value& items = (*member)["Value"];
      const size_t index = path.GetPrefixIndex(level);
      // With 2 items, index 1 is accepted and index 2 throws. Past this check the index also fits
      // the narrower Json::ArrayIndex used below.
      if (index >= items.size())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }
      item = &items[static_cast<Json::ArrayIndex>(index)];
      if (!item->isObject())
      {
        throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
      }
    }
    return FindMember(*item, path.GetFinalTag());
  }

  bool FullVelkoraDataset::GetStringValue(std::string& result, const Velkora::DicomPath& path) const
  {
    const Json::Value* member = Lookup(path);
    if (member == nullptr)
    {
      return false;
    }
    // An existing member of another type throws instead of returning false, so false means only
    // that the tag is absent. `result` is unchanged in both cases.
    if (!IsWellFormed(*member) || (*member)["Type"].asString() != "String" ||
        !(*member)["Value"].isString())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_BadFileFormat);
    }
    result = (*member)["Value"].asString();
    return true;
  }

  bool FullVelkoraDataset::GetSequenceSize(size_t& size, const Velkora::DicomPath& path) const
  {
    const Json::Value* member = Lookup(path);
    if (member == nullptr)
    {
      return false;
    }
    // An empty sequence passes and gives true with size 0, which keeps it distinct from an absent
    // one.
    CheckSequence(*member);
    size = (*member)["Value"].size();
    return true;
  }
} // namespace VelkoraKrale
