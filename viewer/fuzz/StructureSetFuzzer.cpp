// libFuzzer target: any text read as a structure set's full tag JSON is refused with a
// VelkoraException or gives structures that can be placed on slices and cut by the views'
// three planes without misbehaving: every chain point is finite.
#include "Loaders/FullVelkoraDataset.h"
#include "Volumes/DicomStructureSet.h"

#include "Core/VelkoraException.h"
#include "Logging/Logging.h"
#include "Logging/Native/LoggingNative.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <ostream>
#include <set>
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

  void CutEverything(const VelkoraKrale::DicomStructureSet& set)
  {
    using namespace VelkoraKrale;
    const PlaneGeometry planes[] = {
        PlaneGeometry(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0)),
        PlaneGeometry(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 0, -1)),
        PlaneGeometry(Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 0, -1)),
        PlaneGeometry(Vector(0, 0, 1.5), Vector(1, 0, 0), Vector(0, 1, 0))};
    for (size_t i = 0; i < set.GetStructuresCount(); i++)
    {
      for (const PlaneGeometry& plane : planes)
      {
        std::list<DicomStructureSet::Chain> chains;
        set.CutStructure(chains, i, plane);
        for (const DicomStructureSet::Chain& chain : chains)
        {
          for (const ScenePoint& point : chain)
          {
            Check(std::isfinite(point.GetX()) && std::isfinite(point.GetY()));
          }
        }
      }
    }
  }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  // Malformed input is logged at length: the logs go nowhere.
  static std::ostream discard(nullptr);
  static const bool quiet = []
  {
    Velkora::Logging::Initialize();
    Velkora::Logging::SetErrorWarnInfoLoggingStreams(discard, discard, discard);
    return true;
  }();
  (void)quiet;

  using namespace VelkoraKrale;
  try
  {
    DicomStructureSet set{
        FullVelkoraDataset(std::string(reinterpret_cast<const char*>(data), size))};
    CutEverything(set); // contours without slices: the estimated normal and thickness

    // Every referenced instance becomes an axial slice 1 mm apart, in UID order.
    std::set<std::string> instances;
    set.ListReferencedInstances(instances);
    double z = 0;
    for (const std::string& uid : instances)
    {
      set.AddReferencedSlice(uid, "series",
                             PlaneGeometry(Vector(0, 0, z), Vector(1, 0, 0), Vector(0, 1, 0)), 1.0);
      z += 1.0;
    }
    set.CheckReferencedSlices();
    CutEverything(set);
  }
  catch (const Velkora::VelkoraException&)
  {
  }
  return 0;
}
