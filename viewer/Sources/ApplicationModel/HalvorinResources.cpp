// The data embedded in the viewer module: its font and the dose colour map.
#include "ApplicationModel/HalvorinResources.h"

#include "Core/VelkoraException.h"
#include "Fonts/DefaultFont.h"
#include "Volumes/HotColorMap.h"

namespace VelkoraKrale
{
  namespace HalvorinResources
  {
    void GetResource(std::string& target, int id)
    {
      target.clear();
      switch (id)
      {
      case COLOUR_MAP:
        HotColorMap::Generate(target);
        break;
      case FONT:
        DefaultFont::GetTrueType(target);
        break;
      default:
        throw Velkora::VelkoraException(Velkora::ErrorCode_ParameterOutOfRange);
      }
    }
  } // namespace HalvorinResources
} // namespace VelkoraKrale
