/*
 * Turns a request for a photo into a PNG on disk at the end of a frame. The request only raises a
 * flag; AfterFrameDrawn answers it with captured pixels, or EndFrame with a flat fill when the
 * backend draws nothing. Both pass the frame to Write, which chooses folder and name and hands it
 * to the installed writer, or to the built-in one if none is set. The state is one shared record
 * without a lock, so these calls belong on a single thread.
 */
#include "platform/screenshots.h"

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/settings.h"
#include "platform/time.h"
#include "platform/ui.h"

// Private copy of the encoder for headless photos: static so it cannot clash with the desktop
// backend's copy in the same link.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace fs = std::filesystem;

namespace pt {
namespace {

struct KitState {
  bool pending = false;
  std::string last;
  int taken = 0;
  Screenshots::Writer writer;
};

KitState& K() {
  static KitState k;
  return k;
}

// Output callback for stb_image_write: `context` is the vector EncodePng passed in. Appending
// keeps the bytes in order however many pieces they arrive in.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// "20261223-101500-042" from the local clock: names sort in the order the photos were taken.
std::string Stamp() {
  const uint64_t ticks = Clock::NowTicks();
  int64_t days = static_cast<int64_t>(ticks / (Clock::kTicksPerSecond * 86400));
  const uint64_t inDay = ticks % (Clock::kTicksPerSecond * 86400);
  const int seconds = static_cast<int>(inDay / Clock::kTicksPerSecond);
  // The divisor gives 0 to 999 when a second has 10,000,000 ticks.
  const int millis = static_cast<int>((inDay % Clock::kTicksPerSecond) / 10000);
  // Days since 0001-01-01 to a civil date (proleptic Gregorian).
  days += 306;  // from 0000-03-01
  // Years are counted from 1 March, so a leap day falls at the end of its year, and 146097 is the
  // days in 400 years. For 23 December 2026: era 5, doe 9793, yoe 26, doy 297, mp 9, hence day 23,
  // month 12.
  const int64_t era = days / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next civil one.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  std::string ms = std::to_string(millis);
  while (ms.size() < 3) ms = "0" + ms;
  // 36900 seconds into the day gives 10, 15 and 00. The fixed widths are what let the names sort
  // by time.
  return std::to_string(year) + Two(month) + Two(day) + "-" + Two(seconds / 3600) + Two(seconds / 60 % 60) +
         Two(seconds % 60) + "-" + ms;
}

bool BuiltInWriter(const std::string& path, RenderTexture&& frame) {
  const std::vector<uint8_t> png = Screenshots::EncodePng(frame.width(), frame.height(), frame.pixels().data());
  if (png.empty()) {
    Log::Error("Screenshots: nothing to encode for a photo");
    return false;
  }
  // Whole or not at all, so a gallery never reads half a photo.
  if (!Files::WriteWhole(path, png.data(), png.size())) {
    Log::Error("Screenshots: cannot write the photo '" + path + "'");
    return false;
  }
  return true;
}

void Write(RenderTexture&& frame) {
  // Cleared before anything can fail, so a photo that cannot be taken is dropped instead of being
  // tried again on every frame.
  K().pending = false;
  if (frame.width() <= 0 || frame.height() <= 0) {
    Log::Error("Screenshots: no frame to take a photo of");
    return;
  }
  const std::string folder = Screenshots::PhotoFolder(Screenshots::DefaultSettings());
  if (folder.empty()) {
    Log::Error("Screenshots: no photo folder");
    return;
  }
  std::error_code ec;
  // With `ec` a failure is returned, not thrown.
  fs::create_directories(folder, ec);
  const std::string base =
      folder + std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + "-screenshot-" + Stamp();
  std::string path = base + ".png";
  // A second photo with the same stamp becomes "...-042-1.png", then "-2" and so on. IsPhotoName
  // still accepts these, as it checks only the start and the ending.
  for (int n = 1; fs::exists(path, ec) && n < 1000; ++n) path = base + "-" + std::to_string(n) + ".png";
  // Recorded before the writer runs, since an installed writer may finish later. The count is
  // therefore of photos handed over, whatever the writer returns.
  K().last = path;
  ++K().taken;
  Log::Trace("Screenshots: photo " + fs::path(path).filename().string());
  if (K().writer)
    K().writer(path, std::move(frame));
  else
    BuiltInWriter(path, std::move(frame));
}

}  // namespace

CaptureSettings Screenshots::DefaultSettings() {
  CaptureSettings s;
  const std::string custom = Settings::Get("photo_folder");
  // Get returns an empty text for an absent key, so absent and empty both keep the default
  // destination.
  if (!custom.empty()) {
    s.destination = CaptureSettings::Destination::CustomFolder;
    s.rootedFolder = custom;
  }
  return s;
}

std::string Screenshots::PhotoFolder(const CaptureSettings& s) {
  std::string folder;
  switch (s.destination) {
    case CaptureSettings::Destination::CustomFolder: folder = s.rootedFolder; break;
    case CaptureSettings::Destination::DataFolder:
      folder = Files::Special(Files::Folder::AppData) + "/" + s.relativeFolder;
      break;
    case CaptureSettings::Destination::MediaStorage:
      folder = Files::Special(Files::Folder::MediaStorage) + "/" + s.relativeFolder;
      break;
    case CaptureSettings::Destination::PicturesFolder:
      folder = Files::Special(Files::Folder::Pictures) + "/" + s.relativeFolder;
      break;
  }
  // Only a custom folder can be empty here, because the other cases add a "/". Leaving now also
  // keeps back() below off an empty string.
  if (folder.empty()) return folder;
  // One slash goes per pass, so "a///b" becomes "a//b" and then "a/b".
  for (size_t at; (at = folder.find("//")) != std::string::npos;) folder.erase(at, 1);
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

bool Screenshots::IsPhotoName(std::string_view name) {
  size_t i = 0;
  // Moves `i` past a run of digits and accepts one to five of them. In "1280x720-screenshot" the
  // first call stops at the "x", the second at the "-".
  auto digits = [&] {
    const size_t from = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    return i > from && i - from <= 5;
  };
  // The order matters: the bounds check guards the read of name[i], and the same read steps past
  // the "x" so that the height can follow.
  if (!digits() || i >= name.size() || name[i++] != 'x' || !digits()) return false;
  // `i` is never beyond the end, so substr does not throw; a tail that is too short just compares
  // unequal.
  if (name.substr(i, 11) != "-screenshot") return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  return name.ends_with(".png") || name.ends_with(".jpg") || name.ends_with(".jpeg");
}

bool Screenshots::TakePhoto() {
  if (K().pending) return false;
  K().pending = true;
  return true;
}

bool Screenshots::pending() { return K().pending; }
const std::string& Screenshots::lastPhotoPath() { return K().last; }
int Screenshots::photosTaken() { return K().taken; }

void Screenshots::SetWriter(Writer writer) {
  K().writer = std::move(writer);
}

void Screenshots::AfterFrameDrawn() {
  if (!K().pending) return;
  RenderTexture frame;
  ScreenCapture::CaptureFrame(frame);
  Write(std::move(frame));
}

void Screenshots::EndFrame() {
  // A backend that draws frames captures them in AfterFrameDrawn instead.
  if (!K().pending || ScreenCapture::drawsFrames()) return;
  // Headless: no pixels are drawn, so the photo is a plain frame of the screen's size.
  RenderTexture frame(UiScreen::width(), UiScreen::height());
  std::vector<uint8_t>& px = frame.pixels();
  // Four bytes to a pixel, filled with an opaque light pink.
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    px[i] = 0xff;
    px[i + 1] = 0xd6;
    px[i + 2] = 0xe2;
    px[i + 3] = 0xff;
  }
  Write(std::move(frame));
}

std::vector<uint8_t> Screenshots::EncodePng(int width, int height, const uint8_t* rgba) {
  std::vector<uint8_t> out;
  // The size limit also keeps the row stride below, width * 4, within an int.
  if (width <= 0 || height <= 0 || !rgba || width > 32768 || height > 32768) return out;
  // Rows are packed without padding: 1280 pixels make a stride of 5120 bytes. A failed encode
  // empties the result, so callers need only test for empty.
  if (!stbi_write_png_to_func(&AppendBytes, &out, width, height, 4, rgba, width * 4)) out.clear();
  return out;
}

// The installed writer stays in place; only the request, the last path and the count are
// forgotten.
void Screenshots::Reset() {
  K().pending = false;
  K().last.clear();
  K().taken = 0;
}

}  // namespace pt
