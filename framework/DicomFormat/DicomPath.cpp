// Paths to nested DICOM attributes: building, text form and matching against patterns.
#include "DicomFormat/DicomPath.h"

#include "Core/VelkoraException.h"
#include "Toolbox/Toolbox.h"

#include <cstdint>
#include <limits>

namespace Velkora
{
  namespace
  {
    bool EndsWith(const std::string& s, char c)
    {
      return !s.empty() && s[s.size() - 1] == c;
    }
  } // namespace

  DicomPath::PrefixItem::PrefixItem(const DicomTag& tag, bool isUniversal, size_t index)
      : tag_(tag), isUniversal_(isUniversal), index_(index)
  {
  }

  DicomPath::PrefixItem DicomPath::PrefixItem::CreateUniversal(const DicomTag& tag)
  {
    return PrefixItem(tag, true, 0);
  }

  DicomPath::PrefixItem DicomPath::PrefixItem::CreateIndexed(const DicomTag& tag, size_t index)
  {
    return PrefixItem(tag, false, index);
  }

  size_t DicomPath::PrefixItem::GetIndex() const
  {
    if (isUniversal_)
    {
      throw VelkoraException(ErrorCode_BadSequenceOfCalls);
    }
    return index_;
  }

  void DicomPath::PrefixItem::SetIndex(size_t index)
  {
    isUniversal_ = false;
    index_ = index;
  }

  DicomTag DicomPath::ParseTag(const std::string& token)
  {
    DicomTag tag(0, 0);
    if (token.size() >= 2 && token[0] == '(' && token[token.size() - 1] == ')')
    {
      const std::string inner = token.substr(1, token.size() - 2);
      if (!DicomTag::ParseHexadecimal(tag, inner.c_str()))
      {
        throw VelkoraException(ErrorCode_UnknownDicomTag, "Cannot parse tag: " + token, false);
      }
    }
    else if (!DicomTag::ParseHexadecimal(tag, token.c_str()))
    {
      // Symbolic names (PatientName...) would need a data dictionary, which is not at hand.
      throw VelkoraException(ErrorCode_UnknownDicomTag, "Cannot parse tag without DCMTK: " + token,
                             false);
    }
    return tag;
  }

  const DicomPath::PrefixItem& DicomPath::GetLevel(size_t level) const
  {
    if (level >= prefix_.size())
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }
    return prefix_[level];
  }

  DicomPath::DicomPath(const DicomTag& finalTag) : finalTag_(finalTag) {}

  DicomPath::DicomPath(const DicomTag& sequence, size_t index, const DicomTag& finalTag)
      : finalTag_(finalTag)
  {
    AddIndexedTagToPrefix(sequence, index);
  }

  DicomPath::DicomPath(const DicomTag& sequence1, size_t index1, const DicomTag& sequence2,
                       size_t index2, const DicomTag& finalTag)
      : finalTag_(finalTag)
  {
    AddIndexedTagToPrefix(sequence1, index1);
    AddIndexedTagToPrefix(sequence2, index2);
  }

  DicomPath::DicomPath(const DicomTag& sequence1, size_t index1, const DicomTag& sequence2,
                       size_t index2, const DicomTag& sequence3, size_t index3,
                       const DicomTag& finalTag)
      : finalTag_(finalTag)
  {
    AddIndexedTagToPrefix(sequence1, index1);
    AddIndexedTagToPrefix(sequence2, index2);
    AddIndexedTagToPrefix(sequence3, index3);
  }

  DicomPath::DicomPath(const std::vector<DicomTag>& prefixTags,
                       const std::vector<size_t>& prefixIndexes, const DicomTag& finalTag)
      : finalTag_(finalTag)
  {
    if (prefixTags.size() != prefixIndexes.size())
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange);
    }

    prefix_.reserve(prefixTags.size());
    for (size_t i = 0; i < prefixTags.size(); i++)
    {
      AddIndexedTagToPrefix(prefixTags[i], prefixIndexes[i]);
    }
  }

  void DicomPath::AddIndexedTagToPrefix(const DicomTag& tag, size_t index)
  {
    prefix_.push_back(PrefixItem::CreateIndexed(tag, index));
  }

  void DicomPath::AddUniversalTagToPrefix(const DicomTag& tag)
  {
    prefix_.push_back(PrefixItem::CreateUniversal(tag));
  }

  const DicomTag& DicomPath::GetPrefixTag(size_t level) const
  {
    return GetLevel(level).GetTag();
  }

  bool DicomPath::IsPrefixUniversal(size_t level) const
  {
    return GetLevel(level).IsUniversal();
  }

  size_t DicomPath::GetPrefixIndex(size_t level) const
  {
    return GetLevel(level).GetIndex();
  }

  bool DicomPath::HasUniversal() const
  {
    for (const PrefixItem& item : prefix_)
    {
      if (item.IsUniversal())
      {
        return true;
      }
    }
    return false;
  }

  void DicomPath::SetPrefixIndex(size_t level, size_t index)
  {
    GetLevel(level); // Checks the level
    prefix_[level].SetIndex(index);
  }

  std::string DicomPath::Format() const
  {
    std::string s;
    for (const PrefixItem& item : prefix_)
    {
      s += "(" + item.GetTag().Format() + ")";
      if (item.IsUniversal())
      {
        s += "[*].";
      }
      else
      {
        s += "[" + std::to_string(item.GetIndex()) + "].";
      }
    }
    return s + "(" + finalTag_.Format() + ")";
  }

  DicomPath DicomPath::Parse(const std::string& s)
  {
    std::vector<std::string> pieces;
    Toolbox::TokenizeString(pieces, s, '.');
    if (pieces.empty())
    {
      throw VelkoraException(ErrorCode_ParameterOutOfRange, "Empty path to DICOM tags", false);
    }

    DicomPath path(ParseTag(Toolbox::StripSpaces(pieces.back())));

    for (size_t i = 0; i + 1 < pieces.size(); i++)
    {
      const std::string& piece = pieces[i];
      const size_t bracket = piece.find('[');
      if (bracket == std::string::npos)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange,
                               "Parent path doesn't contain an index", false);
      }

      const std::string tagText = Toolbox::StripSpaces(piece.substr(0, bracket));
      const std::string rest = Toolbox::StripSpaces(piece.substr(bracket + 1));
      if (tagText.empty())
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange, "Parent path doesn't contain a tag",
                               false);
      }
      if (!EndsWith(rest, ']'))
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange,
                               "Parent path doesn't contain the end of the index", false);
      }

      const DicomTag tag = ParseTag(tagText);
      const std::string indexText = Toolbox::StripSpaces(rest.substr(0, rest.size() - 1));
      if (indexText == "*")
      {
        path.AddUniversalTagToPrefix(tag);
        continue;
      }

      int64_t index;
      if (!Toolbox::ParseInteger64(index, indexText) ||
          index < std::numeric_limits<int32_t>::min() ||
          index > std::numeric_limits<int32_t>::max())
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange,
                               "Not a valid index in parent path: [" + rest, false);
      }
      if (index < 0)
      {
        throw VelkoraException(ErrorCode_ParameterOutOfRange,
                               "Negative index in parent path: " + indexText, false);
      }
      path.AddIndexedTagToPrefix(tag, static_cast<size_t>(index));
    }

    return path;
  }

  bool DicomPath::IsMatch(const DicomPath& pattern, const DicomPath& path)
  {
    if (path.HasUniversal())
    {
      throw VelkoraException(ErrorCode_BadParameterType);
    }

    if (path.GetPrefixLength() < pattern.GetPrefixLength())
    {
      return false;
    }

    for (size_t i = 0; i < pattern.GetPrefixLength(); i++)
    {
      if (pattern.GetPrefixTag(i) != path.GetPrefixTag(i) ||
          (!pattern.IsPrefixUniversal(i) && pattern.GetPrefixIndex(i) != path.GetPrefixIndex(i)))
      {
        return false;
      }
    }

    if (path.GetPrefixLength() == pattern.GetPrefixLength())
    {
      return pattern.GetFinalTag() == path.GetFinalTag();
    }
    else
    {
      // The path lies inside the sequence that the pattern designates.
      return path.GetPrefixTag(pattern.GetPrefixLength()) == pattern.GetFinalTag();
    }
  }

  bool DicomPath::IsMatch(const DicomPath& pattern, const std::vector<DicomTag>& prefixTags,
                          const std::vector<size_t>& prefixIndexes, const DicomTag& finalTag)
  {
    return IsMatch(pattern, DicomPath(prefixTags, prefixIndexes, finalTag));
  }
} // namespace Velkora
