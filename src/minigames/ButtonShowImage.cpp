/*
 * Shows one gallery thumbnail and forwards a tap to the scene's ScreenshotPreview with this
 * thumbnail's number.
 */
#include "minigames/ButtonShowImage.h"

#include "minigames/ScreenshotPreview.h"
#include "platform/data.h"
#include "platform/log.h"

namespace pt {

void ButtonShowImage::Start() {
  screenshotPreview = gameObject().scene().FindObjectOfType<ScreenshotPreview>();
}

void ButtonShowImage::ShowImage() {
  // Looks again in case Start found no gallery or has not run yet.
  if (!screenshotPreview) screenshotPreview = gameObject().scene().FindObjectOfType<ScreenshotPreview>();
  if (!screenshotPreview) {
    Log::Trace("ButtonShowImage: no gallery in this scene");
    return;
  }
  screenshotPreview->ActiveImage(number);
}

void ButtonShowImage::SetPicture(std::unique_ptr<RenderTexture> picture, int fileIndex) {
  fileIndex_ = fileIndex;
  // The image is pointed at the new picture first, because the move below frees the old one.
  if (Image* image = GetComponent<Image>()) image->texture = picture.get();
  picture_ = std::move(picture);
}

void ButtonShowImage::OnDestroy() {
  // picture_ is freed with this component, so an image still showing it must let go; a texture set
  // by others stays.
  if (Image* image = GetComponent<Image>(); image && image->texture == picture_.get()) image->texture = nullptr;
}

PT_COMPONENT(ButtonShowImage) {
  t.field("number", &ButtonShowImage::number);
  t.op("ShowImage", &ButtonShowImage::ShowImage);
}

}  // namespace pt
