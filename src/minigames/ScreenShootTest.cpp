#include "minigames/ScreenShootTest.h"

#include "platform/data.h"
#include "platform/input.h"
#include "platform/screenshots.h"

namespace pt {

void ScreenShootTest::Update() {
  // The photo reaches the folder at the end of the frame it was taken in, so the news waits a frame.
  if (announce_ && !Screenshots::pending()) {
    announce_ = false;
    onPhotoTaken.Invoke();
  }
  if (useSpaceKey && Input::GetKeyDown("space")) Grab();
}

void ScreenShootTest::Grab() {
  grab = true;
  Screenshots::TakePhoto();
}

void ScreenShootTest::OnPostRender() {
  if (grab) Finish();
}

void ScreenShootTest::LateUpdate() {
  // Without a drawing backend there is no post-render step; the grab ends here, empty.
  if (grab && !ScreenCapture::drawsFrames()) Finish();
}

void ScreenShootTest::Finish() {
  grab = false;
  auto texture = std::make_unique<RenderTexture>();
  ScreenCapture::CaptureFrame(*texture);
  if (m_Display) m_Display->SetMainTexture(texture.get());
  // The new grab is on the display before the previous one is freed.
  grabbed_ = std::move(texture);
  announce_ = true;
  if (flash) StartCoroutine(Flash());
}

Routine ScreenShootTest::Flash() {
  flash->SetActive(true);
  co_await WaitForSecondsRealtime(0.25f);
  flash->SetActive(false);
}

void ScreenShootTest::OnDestroy() {
  if (m_Display && m_Display->runtimeTexture() == grabbed_.get()) m_Display->SetMainTexture(static_cast<const RenderTexture*>(nullptr));
}

PT_COMPONENT(ScreenShootTest) {
  t.field("grab", &ScreenShootTest::grab);
  t.field("m_Display", &ScreenShootTest::m_Display);
  t.field("useSpaceKey", &ScreenShootTest::useSpaceKey);
  t.field("flash", &ScreenShootTest::flash);
  t.field("onPhotoTaken", &ScreenShootTest::onPhotoTaken);
  t.op("Grab", &ScreenShootTest::Grab);
}

}  // namespace pt
