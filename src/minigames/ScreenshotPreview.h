#pragma once
// The photo gallery: lists the capture kit's photo folder, builds a strip of thumbnails one every
// 0.1 seconds, and opens a photo in the large view when its thumbnail is tapped.
//
// Game decisions: only the game's own photos are listed (the names the capture kit writes), so a
// family's other pictures in the same folder never show; at most the newest 200, oldest first;
// files that do not decode are skipped with a trace line; thumbnails are scaled down and each
// frees its picture with itself. A rescan while a strip is being built stops that build. Next and
// previous draw into the large view and do nothing while there is no photo.
#include <memory>
#include <string>
#include <vector>

#include "platform/data.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/screenshots.h"
#include "platform/ui.h"

namespace pt {

class ScreenshotPreview : public Component {
 public:
  static constexpr int kMaxPhotos = 200;
  static constexpr int kThumbnailSide = 256;
  static constexpr int kLargeSide = 2048;

  GameObject* showImage = nullptr;       // the large view, hidden until a photo is opened
  Image* largeImage = nullptr;           // where the large view draws its photo
  std::vector<GameObject*> photos;       // the thumbnails now shown, in creation order
  const Template* photosPrefab = nullptr;
  GameObject* source = nullptr;          // the strip the thumbnails are made under
  std::vector<std::string> files;        // full paths of the photos found
  // The strip's grid, in canvas units, filled row by row from the top left; a page at a time.
  int columns = 5;
  int rows = 2;
  Vector2 cellSize{200, 150};
  GameObject* emptyNotice = nullptr;     // shown while there is no photo
  Text* pageText = nullptr;              // "1 / 3"

  void initstart();
  void initilizePhotos();
  void deletPhotos();
  Routine WaitForGetPictureAndShowIt();
  void GetPictureAndShowIt();
  // The photo of a file as a texture, or nothing when it is missing or not a PNG or JPEG.
  std::unique_ptr<RenderTexture> GetScreenshotImage(const std::string& filePath);
  void NextPicture();
  void PreviousPicture();
  void ActiveImage(int ii);
  void CloseImage();
  void NextPage();
  void PreviousPage();
  void Read();
  void Rewhrite();

  int whichShown() const { return whichScreenShotIsShown; }
  int page() const { return page_; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Scan();
  void ShowPage();
  int PageCount() const;

  Image* canvas = nullptr;
  int whichScreenShotIsShown = 0;
  CaptureSettings m_Config;
  RoutineId building_;
  std::unique_ptr<RenderTexture> large_;
  int page_ = 0;
};

}  // namespace pt
