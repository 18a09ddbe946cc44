// Upload of images as textures.
#include "OpenGL/OpenGLTexture.h"

#include "OpenGL/OpenGLDestruction.h"

#include "Core/VelkoraException.h"

namespace VelkoraKrale
{
  OpenGLTexture::OpenGLTexture(IOpenGLContext& context)
      : context_(context), texture_(0), width_(0), height_(0)
  {
    context_.MakeCurrent();
    glGenTextures(1, &texture_);
    // texture_ starts at 0, a name that OpenGL never gives to a texture, so a value still at 0
    // means that none was created.
    if (texture_ == 0)
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_InternalError,
                                      "Cannot create an OpenGL texture", false);
    }
  }

  OpenGLTexture::~OpenGLTexture()
  {
    OpenGLDestruction::ReleaseWithoutThrowing("OpenGLTexture",
                                              [&]
                                              {
                                                context_.MakeCurrent();
                                                glDeleteTextures(1, &texture_);
                                              });
  }

  void OpenGLTexture::Load(const Velkora::ImageAccessor& image, bool isLinearInterpolation)
  {
    // The upload below takes the rows as one contiguous block. An RGB24 image 5 pixels wide must
    // thus have a pitch of exactly 15 bytes; a pitch of 16 is refused.
    if (image.GetPitch() != image.GetWidth() * image.GetBytesPerPixel())
    {
      throw Velkora::VelkoraException(Velkora::ErrorCode_NotImplemented,
                                      "Unsupported non-zero padding", false);
    }

    GLenum format;
    // The same constant serves below as internal format and as pixel format, which OpenGL ES 2
    // requires to be equal. GL_LUMINANCE samples as (L, L, L, 1), so a shader finds the gray value
    // in any colour channel.
    switch (image.GetFormat())
    {
    case Velkora::PixelFormat_RGB24:
      format = GL_RGB;
      break;
    case Velkora::PixelFormat_RGBA32:
      format = GL_RGBA;
      break;
    case Velkora::PixelFormat_Grayscale8:
      format = GL_LUMINANCE;
      break;
    default:
      throw Velkora::VelkoraException(
          Velkora::ErrorCode_NotImplemented,
          std::string("No support for this format in OpenGL textures: ") +
              Velkora::EnumerationToString(image.GetFormat()),
          false);
    }

    context_.MakeCurrent();
    // The default alignment is 4, with which OpenGL would step 16 bytes for a 15-byte row and
    // shear the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, format, image.GetWidth(), image.GetHeight(), 0, format,
                 GL_UNSIGNED_BYTE, image.GetConstBuffer());

    const GLint filter = isLinearInterpolation ? GL_LINEAR : GL_NEAREST;
    // No mipmaps are uploaded, so the default minification filter would leave the texture
    // incomplete. Clamping is likewise needed in OpenGL ES 2 for sizes that aren't powers of two.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // The size stays 0 x 0 until a first Load(); OpenGLTextureProgram::Prepare() scales its quad
    // by it.
    width_ = image.GetWidth();
    height_ = image.GetHeight();
  }

  void OpenGLTexture::Bind(GLint location)
  {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // The sampler receives the unit's index, 0, and not the texture name. The caller's program
    // must already be in use.
    glUniform1i(location, 0);
  }
} // namespace VelkoraKrale
