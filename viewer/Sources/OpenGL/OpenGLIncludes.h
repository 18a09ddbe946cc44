// The OpenGL ES 2.0 API, which WebGL 1 implements.
#pragma once

#include <GLES2/gl2.h>
