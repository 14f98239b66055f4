#pragma once
// The desktop's rewarded "video": no ad network exists here, so while RewardedVideo::showing()
// a friendly full-screen card plays a little cartoon with a progress bar and a big close button.
// It covers the game and takes every click and touch until it closes.
#include "platform/backend/desktop/UiBatcher.h"

namespace pt::desktop {

class VideoPanel {
 public:
  // `seconds` drives the cartoon; `progress` (0..1) the bar.
  void Queue(UiBatcher& ui, int width, int height, float progress, float seconds) const;
  // The close button's circle, in pixels from the top-left.
  bool OnClose(float x, float y, int width, int height) const;

  struct Layout {
    float scale;
    UiRect card, screen, bar;
    float closeX, closeY, closeRadius;
  };
  static Layout LayoutFor(int width, int height);
};

}  // namespace pt::desktop
