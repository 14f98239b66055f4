#pragma once
// The screen grab: the space key (or a camera button bound to Grab) takes a photo of the screen
// into the photo folder, and after the frame is drawn copies it onto the display surface, if any.
#include <memory>

#include "platform/data.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pt {

class ScreenShootTest : public Component {
 public:
  bool grab = false;                   // a grab is pending
  MeshRenderer* m_Display = nullptr;   // shows the grabbed picture; may be absent
  // Where space is the jump key (the town), the camera button alone takes photos.
  bool useSpaceKey = true;
  GameObject* flash = nullptr;  // a white flash shown for a moment after the photo, not in it
  Bindings onPhotoTaken;        // once the photo is in the folder (the gallery rescans)

  void Grab();
  const RenderTexture* grabbed() const { return grabbed_.get(); }

  void Update() override;
  void LateUpdate() override;
  void OnPostRender() override;
  void OnDestroy() override;

 private:
  void Finish();
  Routine Flash();
  std::unique_ptr<RenderTexture> grabbed_;
  bool announce_ = false;
};

}  // namespace pt
