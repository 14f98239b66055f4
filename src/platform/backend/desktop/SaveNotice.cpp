/*
 * Queues the save warning as a shadow, a rounded bar and one centred line of text. An empty notice
 * queues nothing.
 */
#include "platform/backend/desktop/SaveNotice.h"

#include <algorithm>

namespace pt::desktop {
namespace {

constexpr Color kBanner{1.0f, 0.93f, 0.78f, 0.96f};
constexpr Color kShadow{0.35f, 0.25f, 0.50f, 0.20f};
constexpr Color kInk{0.45f, 0.30f, 0.40f, 1.0f};

}  // namespace

void SaveNotice::Queue(UiBatcher& ui, int width, int height, std::string_view notice) const {
  if (notice.empty()) return;
  // Scaled with the window's shorter side, as the rest of the app's panels are.
  const float s = std::min(static_cast<float>(width) / 1280.0f, static_cast<float>(height) / 720.0f);
  // At 1280x720 `s` is 1, so the bar is 900x44 at x = 190, y = 10. Half its height as the corner
  // radius gives it round ends.
  const float w = std::min(static_cast<float>(width) - 24 * s, 900 * s);
  const float h = 44 * s;
  const UiRect banner{(static_cast<float>(width) - w) / 2, 10 * s, w, h};
  ui.RoundedRect({banner.x, banner.y + 3 * s, banner.width, banner.height}, h / 2, kShadow, 6 * s);
  ui.RoundedRect(banner, h / 2, kBanner);
  ui.Text(notice, {banner.x + 16 * s, banner.y, banner.width - 32 * s, banner.height}, 20 * s, kInk,
          TextAlign::Center, TextVAlign::Middle, true);
}

}  // namespace pt::desktop
