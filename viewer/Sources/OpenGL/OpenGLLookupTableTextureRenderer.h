// Draws a LookupTableTextureSceneLayer (a dose slice): coloured on the CPU once per revision,
// composited over the layers below with premultiplied alpha.
#pragma once

#include "OpenGL/OpenGLColorTextureRenderer.h"

#include "Scene2D/LookupTableTextureSceneLayer.h"

namespace VelkoraKrale
{
  class OpenGLLookupTableTextureRenderer : public OpenGLColorTextureRenderer
  {
  public:
    OpenGLLookupTableTextureRenderer(IOpenGLContext& context, OpenGLColorTextureProgram& program,
                                     const LookupTableTextureSceneLayer& layer);

    // The layer must be a LookupTableTextureSceneLayer (else a cast failure).
    virtual void Update(const ISceneLayer& layer) override;
  };
} // namespace VelkoraKrale
