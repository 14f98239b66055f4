#pragma once
// One thumbnail of the photo gallery: it owns its small picture, so the picture goes with it,
// and a tap opens its photo in the large view.
#include <memory>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace pt {

class ScreenshotPreview;

class ButtonShowImage : public Component {
 public:
  int number = 0;  // its index in the gallery's photos

  void ShowImage();

  // The gallery hands over the thumbnail's picture and puts it on the thumbnail's image.
  void SetPicture(std::unique_ptr<RenderTexture> picture, int fileIndex);
  const RenderTexture* picture() const { return picture_.get(); }
  int fileIndex() const { return fileIndex_; }  // the gallery's file it shows

  void Start() override;
  void OnDestroy() override;

 private:
  ScreenshotPreview* screenshotPreview = nullptr;
  std::unique_ptr<RenderTexture> picture_;
  int fileIndex_ = 0;
};

}  // namespace pt
