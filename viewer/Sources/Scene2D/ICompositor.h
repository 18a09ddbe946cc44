// Draws a 2D scene into one canvas.
#pragma once

#include "Scene2D/Scene2D.h"

#include "Fonts/TextBoundingBox.h"

#include "Core/Enumerations.h"

#include <string>

namespace VelkoraKrale
{
  class ICompositor
  {
  public:
    virtual ~ICompositor() {}

    // The canvas's drawing-buffer size in pixels, as the view has set it.
    virtual void SetSize(unsigned int width, unsigned int height) = 0;

    virtual unsigned int GetWidth() const = 0;

    virtual unsigned int GetHeight() const = 0;

    // Draws `scene`; a compositor draws one scene object until ResetScene().
    virtual void Refresh(const Scene2D& scene) = 0;

    // Drops every renderer, so that another scene object can be drawn.
    virtual void ResetScene() = 0;

    // Rasterises the TrueType font `fontBytes` at `fontSize` pixels for the 256 characters of
    // the one-byte `encoding`, as the font of text layers with font index `index` (replacing any
    // font there).
    virtual void InstallFont(unsigned int index, const std::string& fontBytes,
                             unsigned int fontSize, Velkora::Encoding encoding) = 0;

    // The extent of `utf8` in the font at `index`: ErrorCode_ParameterOutOfRange ("No such font")
    // for an index without font.
    virtual TextBoundingBox MeasureText(unsigned int index, const std::string& utf8) const = 0;
  };
} // namespace VelkoraKrale
