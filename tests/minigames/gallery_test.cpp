// The photo gallery on the real scene: which files it lists, in which order, what a tap opens,
// rescans, and the space key's photo that the gallery then lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "minigames/ButtonShowImage.h"
#include "minigames/ScreenShootTest.h"
#include "minigames/ScreenshotPreview.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/screenshots.h"
#include "platform/settings.h"
#include "platform/time.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace pt {
namespace {

// Builds a solid RGBA picture: the fill sets all four channels to the shade, then the loop lifts
// each alpha byte to 255. For a 2 x 1 picture that is 8 bytes, with indices 3 and 7 made opaque.
std::vector<uint8_t> Pixels(int w, int h, uint8_t shade) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, shade);
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

// The stream is a temporary, so it is flushed and closed when the statement ends and the file is
// complete on return. A path that cannot be opened raises nothing: the write then has no effect.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void WritePng(const fs::path& path, int w, int h) {
  const std::vector<uint8_t> px = Pixels(w, h, 200);
  WriteBytes(path, Screenshots::EncodePng(w, h, px.data()));
}

// The buffer has four channels but JPEG has no alpha, so the encoder drops the fourth. 90 is the
// quality, out of 100.
void WriteJpeg(const fs::path& path, int w, int h) {
  const std::vector<uint8_t> px = Pixels(w, h, 120);
  stbi_write_jpg(path.string().c_str(), w, h, 4, px.data(), 90);
}

class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side out of each other's folder. Tests
    // within one process share the path, so it is emptied before use as well as afterwards.
    folder = fs::temp_directory_path() / ("pt-gallery-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    RuntimeOptions o;
    o.seed = 2;
    Runtime::Init(o);
    // Has to be set before Open loads the scene, so that the gallery's first scan looks in the
    // temporary folder.
    Settings::Set("photo_folder", folder.string());
    InputFeed::Reset();
  }
  void TearDown() override {
    Runtime::Shutdown();
    Settings::Clear();
    Screenshots::Reset();
    fs::remove_all(folder);
  }
  // Loads the scene and runs one frame before looking the gallery up. The scene owns the object,
  // so the pointer is good only while that scene is loaded. Tests that need pictures from the
  // start write them before this call.
  void Open() {
    ASSERT_TRUE(SceneManager::LoadScene("gallery"));
    Frames(1);
    gallery = Runtime::scene().FindObjectOfType<ScreenshotPreview>(true);
    ASSERT_NE(gallery, nullptr);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Runtime::Frame(1.0f / 60);
  }
  // The thumbnails alive under the strip, in order.
  std::vector<ButtonShowImage*> Thumbnails() const {
    std::vector<ButtonShowImage*> out;
    // A destroyed object can still be among the children, so it is passed over here. Without that,
    // thumbnails replaced by a rescan could be counted along with the new ones.
    for (Transform* t : gallery->source->transform().children())
      if (!t->gameObject().destroyed())
        if (auto* b = t->gameObject().GetComponent<ButtonShowImage>()) out.push_back(b);
    return out;
  }
  // Indexes the gallery's file list, not the strip, and checks no bounds: pass it a file index
  // such as whichShown() returns.
  std::string Name(int file) const { return fs::path(gallery->files[static_cast<size_t>(file)]).filename().string(); }

  fs::path folder;
  ScreenshotPreview* gallery = nullptr;
};

TEST_F(GalleryTest, OnlyTheGamesOwnPicturesShowInTheOrderTheyWereTaken) {
  // The files are written out of time order, so a strip in the order of writing would fail. Each
  // picture has its own width, which lets the later checks tell the photos apart by width alone.
  WritePng(folder / "1280x720-screenshot-20261223-100300-000.png", 64, 36);
  WritePng(folder / "1280x720-screenshot-20261223-100000-000.png", 48, 27);
  WriteJpeg(folder / "1280x720-screenshot-20261223-100100-000.jpg", 40, 30);
  WritePng(folder / "1280x720-screenshot-20261223-100200-000.png", 32, 32);
  // The name follows the photo rule, so only decoding the contents can turn this file away.
  WriteBytes(folder / "1280x720-screenshot-20261223-100150-000.png", {1, 2, 3, 4, 5});  // broken
  WritePng(folder / "Screenshot from 2026-12-01.png", 20, 20);                         // another program's
  WriteBytes(folder / "notes.txt", {'h', 'i'});
  Log::ClearCaptured();
  Open();
  Frames(60);

  const std::vector<ButtonShowImage*> thumbs = Thumbnails();
  ASSERT_EQ(thumbs.size(), 4u) << "three PNGs and a JPEG; the broken file is skipped";
  EXPECT_EQ(gallery->photos.size(), 4u);
  // In order of the time in the name: 10:00 is 48 wide, 10:01 the 40 wide JPEG, 10:02 is 32 and
  // 10:03 is 64.
  const int widths[] = {48, 40, 32, 64};
  for (size_t i = 0; i < thumbs.size(); ++i) {
    SCOPED_TRACE(i);
    // Numbers run 0 to 3 without a gap, although the broken file lies between the second and third
    // pictures in time.
    EXPECT_EQ(thumbs[i]->number, static_cast<int>(i));
    ASSERT_NE(thumbs[i]->picture(), nullptr);
    EXPECT_EQ(thumbs[i]->picture()->width(), widths[i]);
    EXPECT_EQ(thumbs[i]->GetComponent<Image>()->texture, thumbs[i]->picture());
  }
  for (const std::string& f : gallery->files) EXPECT_TRUE(Screenshots::IsPhotoName(fs::path(f).filename().string())) << f;
  bool skipped = false;
  for (const LogLine& l : Log::Captured()) skipped |= l.text == "ScreenshotPreview: skipped 1280x720-screenshot-20261223-100150-000.png, not a picture";
  EXPECT_TRUE(skipped);

  // Tapping a thumbnail opens that photo; next and previous go on from it, past the broken one.
  thumbs[2]->ShowImage();
  GameObject* large = gallery->showImage;
  EXPECT_TRUE(large->activeSelf());
  ASSERT_NE(gallery->largeImage->texture, nullptr);
  EXPECT_EQ(gallery->largeImage->texture->width(), 32);
  EXPECT_EQ(Name(gallery->whichShown()), "1280x720-screenshot-20261223-100200-000.png");
  gallery->NextPicture();
  EXPECT_EQ(gallery->largeImage->texture->width(), 64);
  gallery->NextPicture();  // back round to the first
  EXPECT_EQ(gallery->largeImage->texture->width(), 48);
  // Stepping back wraps too: from the first photo, 48 wide, to the last, 64 wide.
  gallery->PreviousPicture();
  EXPECT_EQ(gallery->largeImage->texture->width(), 64);
  gallery->CloseImage();
  EXPECT_FALSE(large->activeSelf());
}

TEST_F(GalleryTest, AnEmptyFolderShowsTheNoticeAndNextDoesNothing) {
  Open();
  Frames(30);
  EXPECT_TRUE(Thumbnails().empty());
  EXPECT_TRUE(Runtime::scene().Find("Canvas/Board/Empty")->activeSelf());
  gallery->NextPicture();
  gallery->PreviousPicture();
  // With no files even index 0 is out of range, so the request must leave the large view closed
  // and without a texture.
  gallery->ActiveImage(0);
  EXPECT_EQ(gallery->largeImage->texture, nullptr);
  EXPECT_FALSE(gallery->showImage->activeSelf());
}

TEST_F(GalleryTest, QuickRescansGiveNoDuplicatesAndAnEmptyRescanKeepsTheStrip) {
  for (int i = 0; i < 3; ++i) WritePng(folder / ("640x360-screenshot-2026122" + std::to_string(i) + "-0.png"), 16, 9);
  Open();
  Frames(8);  // the build has begun
  // Starts again while the first build may be under way, and once more two frames later. Each
  // start has to replace what the one before it made: three files must give 3 thumbnails, not 6 or
  // 9.
  gallery->initstart();
  Frames(2);
  gallery->initstart();
  Frames(60);
  EXPECT_EQ(Thumbnails().size(), 3u);
  EXPECT_EQ(gallery->photos.size(), 3u);

  for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
  gallery->initstart();
  Frames(30);
  EXPECT_EQ(Thumbnails().size(), 3u) << "an empty folder leaves the old strip";
}

TEST_F(GalleryTest, TheNewestTwoHundredAreListedAndPagesStepThroughThem) {
  // Zero padding makes the order of the names the order of the numbers; unpadded, "10" would sort
  // before "9". Of 205 files the five lowest, 000 to 004, fall off the list, so it begins at 005.
  for (int i = 0; i < 205; ++i) {
    std::string n = std::to_string(i);
    while (n.size() < 3) n = "0" + n;
    WritePng(folder / ("8x8-screenshot-" + n + ".png"), 8, 8);
  }
  Open();
  // 1500 frames, or 25 seconds of game time, leave room for a strip of 200 to be built over many
  // frames.
  Frames(60 * 25);
  ASSERT_EQ(gallery->files.size(), 200u);
  EXPECT_EQ(Name(0), "8x8-screenshot-005.png");
  EXPECT_EQ(Thumbnails().size(), 200u);
  EXPECT_EQ(gallery->page(), 0);
  gallery->NextPage();
  EXPECT_EQ(gallery->page(), 1);
  // Turning the page switches thumbnails on and off but keeps them under the strip, so index 0 can
  // still be read while hidden. Thumbnail 10 showing on page 1 means that a page holds at most
  // ten.
  EXPECT_TRUE(Thumbnails()[10]->gameObject().activeSelf());
  EXPECT_FALSE(Thumbnails()[0]->gameObject().activeSelf());
  gallery->PreviousPage();
  // One step more than there are pages to go back: the page stays at 0 and does not wrap as the
  // pictures do.
  gallery->PreviousPage();
  EXPECT_EQ(gallery->page(), 0);
}

TEST_F(GalleryTest, TheSpaceKeyTakesAPhotoThatTheGalleryThenLists) {
  // A fixed clock makes the date in the photo's name predictable. The check below compares it to
  // the minute only.
  Clock::Pin(Clock::TicksFromDate(2026, 12, 23, 10, 15, 0));
  Open();
  Frames(10);
  ASSERT_TRUE(Thumbnails().empty());
  InputFeed::KeyDown("space");
  Frames(1);
  InputFeed::KeyUp("space");
  Frames(2);
  const std::string path = Screenshots::lastPhotoPath();
  ASSERT_FALSE(path.empty());
  // The folder string ends in a slash, so its parent_path only removes that slash; the photo's
  // parent_path removes the file name. Both then name the same folder.
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(Screenshots::PhotoFolder(Screenshots::DefaultSettings())).parent_path());
  EXPECT_TRUE(fs::path(path).filename().string().starts_with("1280x720-screenshot-20261223-1015")) << path;
  EXPECT_TRUE(Files::Exists(path));
  // The test asks for no rescan here: the gallery has to pick up the new photo by itself.
  Frames(30);
  ASSERT_EQ(Thumbnails().size(), 1u);
  // 1280 / 5 = 256. The small pictures of the first test, up to 64 wide, kept their own width.
  EXPECT_EQ(Thumbnails()[0]->picture()->width(), 256) << "a 1280 x 720 photo, scaled down";
  // The pinned clock outlives the scene and TearDown does not touch it, so it is released here for
  // the tests that follow.
  Clock::UseSystemClock();
}

TEST(PhotoFolderTest, TheFolderRuleAndTheGamesPhotoNames) {
  Files::SetSpecialFolder(Files::Folder::Pictures, "/home/kid/Pictures");
  Files::SetSpecialFolder(Files::Folder::AppData, "/home/kid/.local/share/pastel-town/");
  CaptureSettings s;
  EXPECT_EQ(Screenshots::PhotoFolder(s), "/home/kid/Pictures/Screenshots/");
  s.destination = CaptureSettings::Destination::DataFolder;
  EXPECT_EQ(Screenshots::PhotoFolder(s), "/home/kid/.local/share/pastel-town/Screenshots/");
  s.destination = CaptureSettings::Destination::CustomFolder;
  // A custom folder gets no "Screenshots" below it. The doubled slash is folded into one and a
  // closing slash is added.
  s.rootedFolder = "/media//photos";
  EXPECT_EQ(Screenshots::PhotoFolder(s), "/media/photos/");
  // Empty stays empty: a closing slash added here would turn it into the root folder.
  s.rootedFolder = "";
  EXPECT_EQ(Screenshots::PhotoFolder(s), "");
  Files::Reset();

  // A photo name needs width and height, then "-screenshot", and must end in png, jpg or jpeg.
  // What stands between the last two is free and may be missing.
  const struct {
    const char* name;
    bool photo;
  } names[] = {{"1280x720-screenshot-20261223-101500-000.png", true},
               {"800x600-screenshot.jpg", true},
               {"1280x720-screenshot-x.jpeg", true},
               {"Screenshot from 2026-12-01.png", false},
               {"1280x720-screenshot-1.png.part", false},
               {"x720-screenshot.png", false},
               {"1280x720-screenshot.gif", false},
               {"1280x720-photo.png", false}};
  for (const auto& n : names) EXPECT_EQ(Screenshots::IsPhotoName(n.name), n.photo) << n.name;
}

}  // namespace
}  // namespace pt
