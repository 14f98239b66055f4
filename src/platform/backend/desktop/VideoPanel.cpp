/*
 * Lays out and queues a full-window card with an animated scene, a progress bar and a close
 * button. The panel keeps no state: each call to Queue() works out every position from the window
 * size and the time passed in, and paints from back to front. Queue() and OnClose() both take
 * their geometry from LayoutFor(), so the clickable circle follows the drawn one as long as both
 * get the same size in the same pixel units.
 */
#include "platform/backend/desktop/VideoPanel.h"

#include <algorithm>
#include <cmath>

namespace pt::desktop {
namespace {

constexpr Color kDimTop{0.78f, 0.70f, 0.96f, 0.94f};
constexpr Color kDimBottom{1.0f, 0.76f, 0.86f, 0.94f};
constexpr Color kCard{1, 1, 1, 1};
constexpr Color kShadow{0.35f, 0.25f, 0.50f, 0.25f};
constexpr Color kSkyTop{0.62f, 0.84f, 1.0f};
constexpr Color kSkyBottom{1.0f, 0.88f, 0.93f};
constexpr Color kHill{0.66f, 0.90f, 0.74f};
constexpr Color kHillFar{0.78f, 0.94f, 0.82f};
constexpr Color kSun{1.0f, 0.88f, 0.45f};
constexpr Color kBall{1.0f, 0.62f, 0.76f};
constexpr Color kInk{0.45f, 0.36f, 0.58f};
constexpr Color kTrack{0.93f, 0.90f, 1.0f};
constexpr Color kFillTop{1.0f, 0.70f, 0.82f};
constexpr Color kFillBottom{0.98f, 0.52f, 0.70f};
constexpr Color kClose{1.0f, 0.55f, 0.72f};

// A square whose corner radius is half its side, which the rounded-rect mask turns into a disc.
void Circle(UiBatcher& ui, float cx, float cy, float r, const Color& c, float softness = 1.0f) {
  ui.RoundedRect({cx - r, cy - r, 2 * r, 2 * r}, r, c, softness);
}

}  // namespace

// Sizes are written for a 1280x720 window and scaled by the tighter axis. At 1920x1080 the scale
// is 1.5 and the card is 1170x750 at (375, 165).
VideoPanel::Layout VideoPanel::LayoutFor(int width, int height) {
  Layout l;
  l.scale = std::max(0.2f, std::min(float(width) / 1280.0f, float(height) / 720.0f));
  const float s = l.scale;
  // The window-minus-margin limit only takes over once the scale sits on its 0.2 floor, for
  // windows narrower than about 161 pixels or lower than about 105.
  const float cw = std::min(780 * s, float(width) - 24 * s), ch = std::min(500 * s, float(height) - 24 * s);
  l.card = {(float(width) - cw) * 0.5f, (float(height) - ch) * 0.5f, cw, ch};
  // The 210 units taken off the height are 40 above the scene and 170 below it, where the caption
  // and the bar go; changing one means checking the others.
  l.screen = {l.card.x + 40 * s, l.card.y + 40 * s, cw - 80 * s, ch - 210 * s};
  l.bar = {l.card.x + 70 * s, l.card.y + ch - 70 * s, cw - 140 * s, 28 * s};
  l.closeRadius = 46 * s;
  // The centre sits 22 units inside the card's top-right corner, so the button overhangs both
  // edges by 24.
  l.closeX = l.card.x + cw - 22 * s;
  l.closeY = l.card.y + 22 * s;
  return l;
}

// Compares squared distances, which avoids a root. At scale 1 the reach is 58 pixels around a
// button drawn with radius 46.
bool VideoPanel::OnClose(float x, float y, int width, int height) const {
  const Layout l = LayoutFor(width, height);
  const float dx = x - l.closeX, dy = y - l.closeY;
  const float reach = l.closeRadius + 12 * l.scale;  // small fingers miss by a little
  return dx * dx + dy * dy <= reach * reach;
}

void VideoPanel::Queue(UiBatcher& ui, int width, int height, float progress, float seconds) const {
  const Layout l = LayoutFor(width, height);
  const float s = l.scale;
  const UiRect& card = l.card;
  const UiRect& sc = l.screen;
  ui.RoundedRectGradient({0, 0, float(width), float(height)}, 0, kDimTop, kDimBottom);
  ui.RoundedRect({card.x, card.y + 10 * s, card.width, card.height}, 48 * s, kShadow, 30 * s);
  ui.RoundedRect(card, 48 * s, kCard);

  // The cartoon: a sky, drifting clouds, a bobbing sun, hills and a bouncing ball.
  ui.RoundedRectGradient(sc, 30 * s, kSkyTop, kSkyBottom);
  const float sunBob = std::sin(seconds * 1.7f) * 6 * s;
  Circle(ui, sc.x + sc.width * 0.78f, sc.y + sc.height * 0.28f + sunBob, 52 * s, {1.0f, 0.95f, 0.70f, 0.55f}, 30 * s);
  Circle(ui, sc.x + sc.width * 0.78f, sc.y + sc.height * 0.28f + sunBob, 34 * s, kSun);
  for (int i = 0; i < 3; ++i) {
    const float span = sc.width - 160 * s;
    // Each cloud wraps over `span`, starts a third of it after the previous one and moves faster
    // (30, 42, 54 units a second). At scale 1 the span is 540, so after 20 seconds the first has
    // gone 600 and stands at 60. The span is 160 units short of the scene because nothing clips a
    // cloud at its edge.
    const float x = sc.x + 70 * s + std::fmod(seconds * (30 + 12 * i) * s + i * span / 3, span);
    const float y = sc.y + (34 + 38 * i) * s;
    Circle(ui, x, y, 20 * s, {1, 1, 1, 0.95f});
    Circle(ui, x + 24 * s, y - 8 * s, 26 * s, {1, 1, 1, 0.95f});
    Circle(ui, x + 50 * s, y, 18 * s, {1, 1, 1, 0.95f});
  }
  const float ground = sc.y + sc.height;
  ui.RoundedRect({sc.x, ground - 70 * s, sc.width * 0.62f, 70 * s}, 30 * s, kHillFar);
  ui.RoundedRect({sc.x + sc.width * 0.4f, ground - 56 * s, sc.width * 0.6f, 56 * s}, 30 * s, kHill);
  // The absolute sine gives a sharp turn at the ground and a slow one at the top, with a landing
  // about every 0.98 seconds.
  const float bounce = std::fabs(std::sin(seconds * 3.2f));
  const float ballR = 30 * s;
  const float ballX = sc.x + sc.width * 0.38f + std::sin(seconds * 0.9f) * sc.width * 0.12f;
  const float ballY = ground - 60 * s - ballR - bounce * (sc.height * 0.42f);
  // The shadow narrows as the ball rises, from a half-width of 48 units on the ground to 27 at the
  // top.
  const float shadowW = ballR * (1.6f - 0.7f * bounce);
  ui.RoundedRect({ballX - shadowW, ground - 62 * s, shadowW * 2, 12 * s}, 6 * s, {0.30f, 0.45f, 0.35f, 0.22f}, 6 * s);
  Circle(ui, ballX, ballY, ballR, kBall);
  Circle(ui, ballX - ballR * 0.35f, ballY - ballR * 0.35f, ballR * 0.28f, {1, 1, 1, 0.6f});

  ui.Text("A little show from Pastel Town!", {card.x, sc.y + sc.height + 14 * s, card.width, 50 * s}, 32 * s, kInk,
          TextAlign::Center, TextVAlign::Middle);
  const float p = std::clamp(progress, 0.0f, 1.0f);
  ui.RoundedRect(l.bar, l.bar.height * 0.5f, kTrack);
  if (p > 0) {
    // Never narrower than the bar is high, so both ends stay round: at scale 1 a progress of 0.02
    // would be 12.8 pixels of 640 and is drawn as 28.
    const float fw = std::max(l.bar.height, l.bar.width * p);
    ui.RoundedRectGradient({l.bar.x, l.bar.y, fw, l.bar.height}, l.bar.height * 0.5f, kFillTop, kFillBottom);
  }

  ui.RoundedRect({l.closeX - l.closeRadius, l.closeY - l.closeRadius + 6 * s, 2 * l.closeRadius, 2 * l.closeRadius},
                 l.closeRadius, kShadow, 12 * s);
  Circle(ui, l.closeX, l.closeY, l.closeRadius, kClose);
  Circle(ui, l.closeX, l.closeY, l.closeRadius - 6 * s, {1.0f, 0.66f, 0.80f});
  ui.Text("\xC3\x97", {l.closeX - l.closeRadius, l.closeY - l.closeRadius - 4 * s, 2 * l.closeRadius, 2 * l.closeRadius},
          64 * s, Color::white(), TextAlign::Center, TextVAlign::Middle);
}

}  // namespace pt::desktop
