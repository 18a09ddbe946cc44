// Draws a 2D scene into one canvas.
#pragma once

#include "Scene2D.h"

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
  };
} // namespace VelkoraKrale
