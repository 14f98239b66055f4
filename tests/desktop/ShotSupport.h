// What the screenshot tests share: whether a display is there, where the pictures go, a rough
// measure that a picture holds a drawn scene, and game time run without drawing every frame.
#pragma once

#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/backend/desktop/DesktopApp.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/store.h"

namespace pt::desktop::shots {

inline bool HasDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// build/shots/, beside the binaries' folder, where a person looks at them after a run.
inline std::string ShotsDir() {
  return std::filesystem::weakly_canonical(std::string(PT_BIN_DIR) + "/../shots").string();
}

// Where a picture called `name` goes (build/shots/NAME.png); the folder is made if need be.
inline std::string ShotPath(const std::string& name) {
  std::filesystem::create_directories(ShotsDir());
  return ShotsDir() + "/" + name + ".png";
}

// Distinct colours (5 bits a channel) among every `step`-th pixel: a blank window, a flat clear
// colour or a UI without its 3D view has few. 0 when the file does not decode.
inline size_t Colours(const std::string& path, int step = 7) {
  int w = 0, h = 0, n = 0;
  stbi_uc* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!px) return 0;
  std::set<int> colours;
  for (int i = 0; i < w * h; i += step)
    colours.insert((px[i * 4] >> 3) << 10 | (px[i * 4 + 1] >> 3) << 5 | (px[i * 4 + 2] >> 3));
  stbi_image_free(px);
  return colours.size();
}

// Game frames at 60 a second without drawing each one (the software renderer is slow); the
// window draws the last state when the picture is taken.
inline void Play(float seconds) {
  for (int i = 0; i < static_cast<int>(seconds * 60); ++i) Runtime::Frame(1.0f / 60);
}

// Game time as above, then one drawn frame showing where it got to.
inline void Play(DesktopApp& app, float seconds) {
  Play(seconds);
  app.Step();
}

// `n` drawn window frames, each one a game frame too.
inline void Steps(DesktopApp& app, int n) {
  for (int i = 0; i < n; ++i) app.Step();
}

// A fresh game seeded with `seed` as a returning player has it: Mia chosen, the consent given and
// the first-run hint seen, so the menu opens with nothing over it.
inline void InitReturningPlayer(uint32_t seed) {
  RuntimeOptions o;
  o.seed = seed;
  Runtime::Init(o);
  Random::InitState(seed);
  Store::SetInt("Mia", 1);
  Store::SetInt("Miaselected", 1);
  Store::SetInt("privacy", 1);
  Store::SetInt("firsttuto", 1);
}

// A window of the given size opening `scene`, stepped at a fixed 60 fps without vsync, so a
// shot always shows the same moment of play.
inline DesktopOptions WindowAt(const std::string& scene, int width, int height) {
  DesktopOptions d;
  d.firstScene = scene;
  d.frameSeconds = 1.0f / 60;
  d.vsync = false;
  d.width = width;
  d.height = height;
  return d;
}

}  // namespace pt::desktop::shots
