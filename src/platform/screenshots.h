#pragma once
// The screenshot-capture kit: photos of the finished frame, written as PNG files into the photo
// folder that its settings choose, and the rule that tells the game's photos from every other
// file there.
//
//   Screenshots::TakePhoto();   // this frame, once it has been drawn
//
// The desktop backend captures after drawing (no read-back unless a photo was asked for) and
// hands the pixels to the writer it installed; headless runs write a plain frame of the screen's
// size with the built-in encoder, so scripts and tests see real files.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render.h"

namespace pt {

struct CaptureSettings {
  enum class Destination { CustomFolder, DataFolder, MediaStorage, PicturesFolder };
  Destination destination = Destination::PicturesFolder;
  std::string rootedFolder;                 // CustomFolder: the folder as it is
  std::string relativeFolder = "Screenshots/";
};

class Screenshots {
 public:
  // The kit's defaults; the "photo_folder" setting, when set, is a custom folder.
  static CaptureSettings DefaultSettings();
  // The folder a settings record names, "//" made "/" and ending in "/" (empty: none).
  static std::string PhotoFolder(const CaptureSettings& settings);
  // The game's own photos: "{width}x{height}-screenshot" then anything without a path step,
  // ending in .png or .jpg ("1280x720-screenshot-20261223-101500-000.png").
  static bool IsPhotoName(std::string_view fileName);

  // Asks for a photo of this frame after it is drawn; false while one is already pending.
  static bool TakePhoto();
  static bool pending();
  // Where the latest photo was (or is being) written; empty before the first.
  static const std::string& lastPhotoPath();
  static int photosTaken();

  // --- Backend side. ---
  // Writes one photo; may run on any thread as long as it owns `frame` (RGBA, rows from the top).
  // A writer that finishes later writes under another name and renames when the file is whole,
  // so a gallery that lists the folder meanwhile never reads half a photo.
  using Writer = std::function<bool(const std::string& path, RenderTexture&& frame)>;
  static void SetWriter(Writer writer);  // null: the built-in encoder, on the calling thread
  // The desktop loop calls this once the frame has been drawn; headless runs call EndFrame.
  static void AfterFrameDrawn();
  static void EndFrame();
  // PNG bytes of RGBA pixels (rows from the top); empty on failure.
  static std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgba);
  static void Reset();
};

}  // namespace pt
