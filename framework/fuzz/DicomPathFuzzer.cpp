// libFuzzer target: DicomPath::Parse on arbitrary text either refuses it with one of its two
// error codes or gives a path whose text form parses back to the same path.
#include "Core/VelkoraException.h"
#include "DicomFormat/DicomPath.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
  void Check(bool condition)
  {
    if (!condition)
    {
      abort();
    }
  }

  bool IsSamePath(const Velkora::DicomPath& a, const Velkora::DicomPath& b)
  {
    if (a.GetPrefixLength() != b.GetPrefixLength() || a.GetFinalTag() != b.GetFinalTag())
    {
      return false;
    }
    for (size_t i = 0; i < a.GetPrefixLength(); i++)
    {
      if (a.GetPrefixTag(i) != b.GetPrefixTag(i) ||
          a.IsPrefixUniversal(i) != b.IsPrefixUniversal(i) ||
          (!a.IsPrefixUniversal(i) && a.GetPrefixIndex(i) != b.GetPrefixIndex(i)))
      {
        return false;
      }
    }
    return true;
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  using namespace Velkora;
  const std::string text(reinterpret_cast<const char*>(data), size);

  try
  {
    const DicomPath path = DicomPath::Parse(text);
    const DicomPath again = DicomPath::Parse(path.Format());
    Check(IsSamePath(path, again));
    Check(again.Format() == path.Format());

    // A path matches itself, and the pattern of its sequence matches it.
    DicomPath indexed = path;
    for (size_t i = 0; i < indexed.GetPrefixLength(); i++)
    {
      if (indexed.IsPrefixUniversal(i))
      {
        indexed.SetPrefixIndex(i, i);
      }
    }
    Check(!indexed.HasUniversal());
    Check(DicomPath::IsMatch(path, indexed));
    Check(DicomPath::IsMatch(indexed, indexed));
  }
  catch (const VelkoraException& e)
  {
    Check(e.GetErrorCode() == ErrorCode_UnknownDicomTag ||
          e.GetErrorCode() == ErrorCode_ParameterOutOfRange);
  }
  return 0;
}
