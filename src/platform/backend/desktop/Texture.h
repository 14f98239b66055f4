#pragma once
// A GPU texture as the desktop renderer hands it out. Rows run bottom-up (GL's and the meshes'
// UV convention: v = 0 is the bottom of the picture), so decoded files and rendered targets agree.
#include <cstdint>

namespace pt::desktop {

struct Texture {
  uint32_t id = 0;  // GL texture name; 0 means "none" (the renderers then use plain white)
  int width = 0;
  int height = 0;
  bool valid() const { return id != 0; }
};

}  // namespace pt::desktop
