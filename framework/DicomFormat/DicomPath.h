// The address of a DICOM attribute nested in sequences, and its text form
// "(gggg,eeee)[index].(gggg,eeee)" ("[*]" standing for any item of a sequence).
#pragma once

#include "DicomFormat/DicomTag.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Velkora
{
  class DicomPath
  {
  public:
    // One sequence level of a path: either one item (0-based index) or any item (universal).
    class PrefixItem
    {
    private:
      DicomTag tag_;
      bool isUniversal_;
      size_t index_;

      PrefixItem(const DicomTag& tag, bool isUniversal, size_t index);

    public:
      static PrefixItem CreateUniversal(const DicomTag& tag);

      static PrefixItem CreateIndexed(const DicomTag& tag, size_t index);

      const DicomTag& GetTag() const { return tag_; }

      bool IsUniversal() const { return isUniversal_; }

      // ErrorCode_BadSequenceOfCalls on a universal item.
      size_t GetIndex() const;

      void SetIndex(size_t index);
    };

  private:
    std::vector<PrefixItem> prefix_;
    DicomTag finalTag_;

    // "(gggg,eeee)" or a bare form accepted by DicomTag::ParseHexadecimal;
    // ErrorCode_UnknownDicomTag otherwise.
    static DicomTag ParseTag(const std::string& token);

    const PrefixItem& GetLevel(size_t level) const;

  public:
    explicit DicomPath(const DicomTag& finalTag);

    DicomPath(const DicomTag& sequence, size_t index, const DicomTag& finalTag);

    DicomPath(const DicomTag& sequence1, size_t index1, const DicomTag& sequence2, size_t index2,
              const DicomTag& finalTag);

    DicomPath(const DicomTag& sequence1, size_t index1, const DicomTag& sequence2, size_t index2,
              const DicomTag& sequence3, size_t index3, const DicomTag& finalTag);

    // One indexed item per pair, outermost first; ErrorCode_ParameterOutOfRange if the two
    // vectors differ in size.
    DicomPath(const std::vector<DicomTag>& prefixTags, const std::vector<size_t>& prefixIndexes,
              const DicomTag& finalTag);

    // Both append at the innermost end of the prefix.
    void AddIndexedTagToPrefix(const DicomTag& tag, size_t index);

    void AddUniversalTagToPrefix(const DicomTag& tag);

    size_t GetPrefixLength() const { return prefix_.size(); }

    const DicomTag& GetFinalTag() const { return finalTag_; }

    // `level` is 0-based from the outermost sequence; a level not below GetPrefixLength() raises
    // ErrorCode_ParameterOutOfRange.
    const DicomTag& GetPrefixTag(size_t level) const;

    bool IsPrefixUniversal(size_t level) const;

    // ErrorCode_BadSequenceOfCalls on a universal item.
    size_t GetPrefixIndex(size_t level) const;

    bool HasUniversal() const;

    // Makes the item at `level` indexed (no longer universal).
    void SetPrefixIndex(size_t level, size_t index);

    std::string Format() const;

    // The inverse of Format. Spaces are allowed around tags and indexes, tags may be written
    // without parentheses. ErrorCode_UnknownDicomTag for a tag that does not parse,
    // ErrorCode_ParameterOutOfRange for a malformed or negative index.
    static DicomPath Parse(const std::string& s);

    // Whether `path` is designated by `pattern` or lies inside the sequence `pattern`
    // designates. `path` must not hold universal items (ErrorCode_BadParameterType).
    static bool IsMatch(const DicomPath& pattern, const DicomPath& path);

    // The same, with the path given as its parts; ErrorCode_ParameterOutOfRange if the two
    // vectors differ in size.
    static bool IsMatch(const DicomPath& pattern, const std::vector<DicomTag>& prefixTags,
                        const std::vector<size_t>& prefixIndexes, const DicomTag& finalTag);
  };
} // namespace Velkora
