#pragma once
// The OpenGL 3.3 core entry points. Mesa's libGL exports every core function, so on Linux we link
// them directly instead of loading pointers at run time; a loader can slot in here for other GLs.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
