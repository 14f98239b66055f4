/*
 * Turns the photo folder into a paged strip of thumbnails and a large view. Scan fills files with
 * sorted paths, then hands over to a coroutine that decodes one photo per step, adds its thumbnail
 * to photos and refreshes the page. The two lists can differ in length, because files that fail to
 * decode get no thumbnail, so each thumbnail's button carries the index of its own file. The large
 * view works on files through whichScreenShotIsShown, and the picture it draws is owned here, not
 * by the image.
 */
#include "minigames/ScreenshotPreview.h"

#include <algorithm>
#include <filesystem>

#include "minigames/ButtonShowImage.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/time.h"

namespace pt {

// The image drawn into is taken once here, so a largeImage assigned later is not picked up.
// Without the prefab or the source, the build ends at the first photo that decodes.
void ScreenshotPreview::Awake() {
  m_Config = Screenshots::DefaultSettings();
  canvas = largeImage;
  if (!photosPrefab) Log::Error("ScreenshotPreview '" + gameObject().name() + "': 'photosPrefab' is not set");
  if (!source) Log::Error("ScreenshotPreview '" + gameObject().name() + "': 'source' is not set");
}

// Scan follows straight after the two permission requests; initstart can run it again at a later
// moment.
void ScreenshotPreview::Start() {
  Rewhrite();
  Read();
  Scan();
}

void ScreenshotPreview::OnDestroy() {
  // large_ is freed with this component, so an image still pointing at it must let go first. An
  // image that has since been given another texture is left alone.
  if (largeImage && largeImage->texture == large_.get()) largeImage->texture = nullptr;
}

void ScreenshotPreview::Read() { Files::RequestPermission(Files::kReadStorage); }
void ScreenshotPreview::Rewhrite() { Files::RequestPermission(Files::kWriteStorage); }

void ScreenshotPreview::initstart() { Scan(); }

void ScreenshotPreview::Scan() {
  const std::string folder = Screenshots::PhotoFolder(m_Config);
  Log::Trace("ScreenshotPreview: photo folder " + folder);
  std::vector<std::string> found;
  if (!folder.empty()) {
    for (std::string& path : Files::ListFolder(folder))
      if (Screenshots::IsPhotoName(std::filesystem::path(path).filename().string())) found.push_back(std::move(path));
  }
  // Photo names carry the moment they were taken, so name order is the order they were taken.
  std::sort(found.begin(), found.end());
  // The list is sorted oldest first, so the surplus is cut from the front: with 230 photos the
  // first 30 go and the newest 200 stay.
  if (found.size() > static_cast<size_t>(kMaxPhotos))
    found.erase(found.begin(), found.end() - kMaxPhotos);
  // An empty scan keeps the old thumbnails, so the notice needs both lists to be empty.
  if (emptyNotice) emptyNotice->SetActive(found.empty() && photos.empty());
  if (found.empty()) return;  // the old strip stays
  files = std::move(found);
  initilizePhotos();
}

void ScreenshotPreview::initilizePhotos() {
  // A build still waiting for its next step would go on adding thumbnails to the strip that is
  // cleared below, mixed with those of the new build. The routine empties building_ when it ends,
  // so a set id means one is unfinished.
  if (building_) {
    StopCoroutine(building_);
    building_ = {};
  }
  deletPhotos();
  whichScreenShotIsShown = 0;
  page_ = 0;
  building_ = StartCoroutine(WaitForGetPictureAndShowIt());
}

void ScreenshotPreview::deletPhotos() {
  for (size_t i = photos.size(); i-- > 0;)
    if (photos[i]) gameObject().scene().Destroy(photos[i]);
  // Emptied at once, so no pointer to a destroyed thumbnail stays behind and numbering starts
  // again at 0.
  photos.clear();
}

std::unique_ptr<RenderTexture> ScreenshotPreview::GetScreenshotImage(const std::string& filePath) {
  std::vector<uint8_t> bytes;
  if (!Files::Exists(filePath) || !Files::ReadAll(filePath, bytes)) return nullptr;
  auto texture = std::make_unique<RenderTexture>();
  if (!texture->LoadImage(bytes)) return nullptr;
  return texture;
}

Routine ScreenshotPreview::WaitForGetPictureAndShowIt() {
  co_await WaitForSeconds(0.1f);
  // A copy, because files is a public member and could be replaced during the waits, which would
  // shift the indexes under the loop.
  const std::vector<std::string> list = files;
  for (size_t ii = 0; ii < list.size(); ++ii) {
    if (ii > 0) co_await WaitForSeconds(0.1f);
    std::unique_ptr<RenderTexture> picture = GetScreenshotImage(list[ii]);
    if (!picture) {
      Log::Trace("ScreenshotPreview: skipped " + std::filesystem::path(list[ii]).filename().string() +
                 ", not a picture");
      continue;
    }
    if (!photosPrefab || !source) break;
    Log::Trace("add");
    GameObject* thumb = gameObject().scene().Instantiate(*photosPrefab->root(), &source->transform());
    // Counts thumbnails, while ii counts files. If the second of three files does not decode, the
    // third gets number 1 but file index 2.
    const int number = static_cast<int>(photos.size());
    photos.push_back(thumb);
    if (auto* button = thumb->GetComponent<ButtonShowImage>()) {
      button->number = number;
      // The thumbnail gets its own small copy; the full picture is freed at the end of this pass,
      // so the loop holds one at a time.
      auto small = std::make_unique<RenderTexture>(picture->ScaledDown(kThumbnailSide));
      button->SetPicture(std::move(small), static_cast<int>(ii));
    }
    if (auto* rt = thumb->GetComponent<RectTransform>()) {
      const int perPage = std::max(1, columns * rows);
      // Example with 5 columns, 2 rows and cells of 200 by 150: number 17 is cell 7 of its page,
      // so column 2, row 1, and its centre lies at (500, -225) from the top left corner. The lower
      // limit of 1 keeps a zero column or row count from dividing by zero.
      const int cell = number % perPage;
      rt->anchorMin = rt->anchorMax = {0, 1};
      rt->pivot = {0.5f, 0.5f};
      rt->anchoredPosition = {cellSize.x * (static_cast<float>(cell % std::max(1, columns)) + 0.5f),
                              -cellSize.y * (static_cast<float>(cell / std::max(1, columns)) + 0.5f)};
    }
    // Run after each addition, so a thumbnail beyond the current page is hidden at once and the
    // page count grows with the strip.
    ShowPage();
  }
  building_ = {};
}

int ScreenshotPreview::PageCount() const {
  const int perPage = std::max(1, columns * rows);
  // Rounds up: 23 photos at 10 a page give (23 + 9) / 10 = 3. An empty strip still counts as one
  // page.
  return std::max(1, (static_cast<int>(photos.size()) + perPage - 1) / perPage);
}

void ScreenshotPreview::ShowPage() {
  const int perPage = std::max(1, columns * rows);
  page_ = std::clamp(page_, 0, PageCount() - 1);
  for (size_t i = 0; i < photos.size(); ++i)
    if (photos[i]) photos[i]->SetActive(static_cast<int>(i) / perPage == page_);
  if (pageText) pageText->setText(std::to_string(page_ + 1) + " / " + std::to_string(PageCount()));
  if (emptyNotice) emptyNotice->SetActive(photos.empty());
}

// Pages stop at both ends, unlike the pictures of the large view, which wrap around.
void ScreenshotPreview::NextPage() {
  if (page_ + 1 < PageCount()) ++page_;
  ShowPage();
}

void ScreenshotPreview::PreviousPage() {
  if (page_ > 0) --page_;
  ShowPage();
}

void ScreenshotPreview::GetPictureAndShowIt() {
  if (files.empty() || !canvas) return;
  // Keeps the index inside the current list before it is used. When the file then fails to load,
  // the view keeps the picture it had.
  whichScreenShotIsShown = std::clamp(whichScreenShotIsShown, 0, static_cast<int>(files.size()) - 1);
  std::unique_ptr<RenderTexture> picture = GetScreenshotImage(files[static_cast<size_t>(whichScreenShotIsShown)]);
  if (!picture) {
    Log::Trace("ScreenshotPreview: the photo cannot be shown");
    return;
  }
  if (picture->width() > kLargeSide || picture->height() > kLargeSide)
    picture = std::make_unique<RenderTexture>(picture->ScaledDown(kLargeSide));
  // The new picture goes on before the old one is freed, so the view never holds a dead one.
  canvas->texture = picture.get();
  large_ = std::move(picture);
}

void ScreenshotPreview::NextPicture() {
  if (files.empty()) return;
  whichScreenShotIsShown = (whichScreenShotIsShown + 1) % static_cast<int>(files.size());
  GetPictureAndShowIt();
}

void ScreenshotPreview::PreviousPicture() {
  if (files.empty()) return;
  // Wraps backwards: with three files, index 0 goes to 2.
  whichScreenShotIsShown = whichScreenShotIsShown <= 0 ? static_cast<int>(files.size()) - 1 : whichScreenShotIsShown - 1;
  GetPictureAndShowIt();
}

// ii is a place in photos, not in files; the button's file index makes the change from one to the
// other. A thumbnail without a picture does not open.
void ScreenshotPreview::ActiveImage(int ii) {
  if (ii < 0 || ii >= static_cast<int>(photos.size()) || !photos[static_cast<size_t>(ii)]) return;
  // The large view shows the tapped thumbnail's own photo, at its full size, and next and
  // previous go on from there.
  const auto* button = photos[static_cast<size_t>(ii)]->GetComponent<ButtonShowImage>();
  if (!button || !button->picture()) return;
  whichScreenShotIsShown = button->fileIndex();
  GetPictureAndShowIt();
  if (showImage) showImage->SetActive(true);
}

void ScreenshotPreview::CloseImage() {
  // Only hides the view; its picture stays in memory until another photo replaces it or the
  // component goes.
  if (showImage) showImage->SetActive(false);
}

PT_COMPONENT(ScreenshotPreview) {
  t.field("showImage", &ScreenshotPreview::showImage);
  t.field("largeImage", &ScreenshotPreview::largeImage);
  t.field("photosPrefab", &ScreenshotPreview::photosPrefab);
  t.field("source", &ScreenshotPreview::source);
  t.field("photos", &ScreenshotPreview::photos);
  t.field("files", &ScreenshotPreview::files);
  t.field("columns", &ScreenshotPreview::columns);
  t.field("rows", &ScreenshotPreview::rows);
  t.field("cellSize", &ScreenshotPreview::cellSize);
  t.field("emptyNotice", &ScreenshotPreview::emptyNotice);
  t.field("pageText", &ScreenshotPreview::pageText);
  // The registered way to ask for a rescan, since Scan itself is private.
  t.op("initstart", &ScreenshotPreview::initstart);
  t.op("NextPicture", &ScreenshotPreview::NextPicture);
  t.op("PreviousPicture", &ScreenshotPreview::PreviousPicture);
  t.op("ActiveImage", &ScreenshotPreview::ActiveImage);
  t.op("CloseImage", &ScreenshotPreview::CloseImage);
  t.op("NextPage", &ScreenshotPreview::NextPage);
  t.op("PreviousPage", &ScreenshotPreview::PreviousPage);
  t.op("Read", &ScreenshotPreview::Read);
  t.op("Rewhrite", &ScreenshotPreview::Rewhrite);
}

}  // namespace pt
