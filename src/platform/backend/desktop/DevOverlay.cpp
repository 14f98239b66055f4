/*
 * Draws a debugging overlay of two panels and handles the pointer input that lands on them. While
 * the overlay is shown, each Queue call has Gather rebuild the text, works out the panel and
 * section rectangles, and passes each list to QueueSection for drawing. Text and tone lists run in
 * parallel, so one index names the same line in both. Clicks and wheel turns are resolved against
 * the rectangles, scroll and line height left by the last Queue, so input matches what was last
 * laid out.
 */
#include "platform/backend/desktop/DevOverlay.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "platform/data.h"
#include "platform/log.h"
#include "platform/runtime.h"
#include "platform/store.h"
#include "platform/time.h"

namespace pt::desktop {
namespace {

constexpr Color kPanel{1.0f, 1.0f, 1.0f, 0.90f};
constexpr Color kInk{0.27f, 0.21f, 0.38f};
constexpr Color kDim{0.62f, 0.58f, 0.70f};
constexpr Color kHeading{0.80f, 0.36f, 0.56f};
constexpr Color kError{0.86f, 0.18f, 0.26f};
constexpr Color kHighlight{1.0f, 0.86f, 0.92f};
constexpr Color kTitle{0.55f, 0.45f, 0.85f};
constexpr size_t kLogLines = 60;

// Left and top edges count as inside, right and bottom do not, so two rectangles sharing an edge
// never both claim a point.
bool Inside(const UiRect& r, float x, float y) { return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height; }

// At width 300 and font 14 the limit is 300 / 7.84, so 38: a 50-character string keeps 36 and
// gains the two dots. The minimum of 4 keeps fit - 2 from wrapping below zero.
std::string Clip(const std::string& s, float width, float fontPx) {
  // Quicksand averages a little over half an em per character; long values end in "..".
  const size_t fit = size_t(std::max(4.0f, width / (fontPx * 0.56f)));
  return s.size() <= fit ? s : s.substr(0, fit - 2) + "..";
}

}  // namespace

// Visits parents before children and adds one entry to each tree list per object, so a line number
// doubles as an index into treeObjects_, which OnClick relies on. A destroyed object hides its
// whole subtree.
void DevOverlay::Walk(GameObject& object, int depth) {
  if (object.destroyed()) return;
  std::string line(size_t(depth) * 2, ' ');
  // The blank marker is as wide as the dash, so siblings with and without children line up.
  line += object.transform().childCount() ? "- " : "  ";
  line += object.name();
  if (!object.CompareTag("Untagged")) line += "  #" + object.tag();
  treeObjects_.push_back(object.Ref());
  treeText_.push_back(std::move(line));
  treeTones_.push_back(object.activeInHierarchy() ? 0 : 1);
  for (Transform* child : object.transform().children()) Walk(child->gameObject(), depth + 1);
}

void DevOverlay::Gather(float realSeconds) {
  treeObjects_.clear();
  treeText_.clear();
  treeTones_.clear();
  for (GameObject* root : Runtime::scene().roots()) Walk(*root, 0);

  fieldText_.clear();
  fieldTones_.clear();
  if (GameObject* o = selected_.get()) {
    fieldText_.push_back(o->Path());
    fieldTones_.push_back(2);
    const Vector3 p = o->transform().position();
    char buf[128];
    std::snprintf(buf, sizeof buf, "active %s, world position (%.2f, %.2f, %.2f)", o->activeInHierarchy() ? "yes" : "no",
                  p.x, p.y, p.z);
    fieldText_.push_back(buf);
    fieldTones_.push_back(1);
    for (const auto& c : o->components()) {
      if (c->destroyed()) continue;
      // A component without a registered type still gets its heading line, but there is no field
      // list to read.
      const ComponentType* type = ComponentRegistry::Of(*c);
      fieldText_.push_back((type ? type->name : std::string("(unregistered)")) + (c->enabled() ? "" : "  (off)"));
      fieldTones_.push_back(2);
      if (!type) continue;
      for (const FieldInfo& f : type->fields) {
        std::string value;
        if (!ComponentRegistry::ReadField(*c, f.name, value)) value = "?";
        fieldText_.push_back("  " + f.name + " = " + value);
        fieldTones_.push_back(0);
      }
    }
  } else {
    fieldText_.push_back("click an object above");
    fieldTones_.push_back(1);
  }

  // The store and the log are copied whole, so only a few times a second.
  if (realSeconds < nextSlowGather_) return;
  // A call at 10.0 s blocks the slow part until 10.25 s. The starting value of -1 lets the first
  // call through.
  nextSlowGather_ = realSeconds + 0.25f;
  storeText_.clear();
  storeTones_.clear();
  for (const std::string& key : Store::Keys()) {
    const int number = Store::GetInt(key, INT_MIN);
    const std::string text = Store::GetString(key);
    // A key holds one kind: an int reads back as itself, a text as the fallback.
    if (number != INT_MIN || text.empty()) {
      storeText_.push_back(key + " = " + std::to_string(number == INT_MIN ? 0 : number));
    } else {
      storeText_.push_back(key + " = \"" + text + "\"");
    }
    storeTones_.push_back(0);
  }
  if (storeText_.empty()) {
    storeText_.push_back("(empty)");
    storeTones_.push_back(1);
  }
  logText_.clear();
  logTones_.clear();
  const std::vector<LogLine> lines = Log::Captured();
  // With 75 captured lines this starts at 15 and keeps the last 60. The test comes first because
  // the unsigned subtraction would wrap on a shorter log.
  const size_t first = lines.size() > kLogLines ? lines.size() - kLogLines : 0;
  for (size_t i = first; i < lines.size(); ++i) {
    logText_.push_back(lines[i].text);
    logTones_.push_back(lines[i].error ? 3 : 0);
  }
}

void DevOverlay::QueueSection(UiBatcher& ui, Section& section, const std::string& title,
                              const std::vector<std::string>& lines, const std::vector<int>& tones, int highlight) {
  const float s = scale_;
  const float font = 14 * s;
  section.lineHeight = 18 * s;
  const UiRect& r = section.rect;
  ui.Text(title, {r.x, r.y, r.width, 22 * s}, 16 * s, kTitle);
  const float top = r.y + 24 * s;
  // At scale 1 a section 204 high leaves 180 under its title, which is 10 lines.
  section.visible = std::max(1, int((r.height - 24 * s) / section.lineHeight));
  // Lists shrink between frames and OnWheel bounds scroll only from below, so the upper limit is
  // applied here: 30 lines with 10 visible stop at 20. The inner max keeps that limit from going
  // negative when everything fits.
  section.scroll = std::clamp(section.scroll, 0, std::max(0, int(lines.size()) - section.visible));
  for (int i = 0; i < section.visible; ++i) {
    const int line = section.scroll + i;
    if (line >= int(lines.size())) break;
    const float y = top + float(i) * section.lineHeight;
    if (line == highlight) ui.RoundedRect({r.x - 4 * s, y, r.width + 8 * s, section.lineHeight}, 5 * s, kHighlight);
    const int tone = line < int(tones.size()) ? tones[size_t(line)] : 0;
    const Color c = tone == 1 ? kDim : tone == 2 ? kHeading : tone == 3 ? kError : kInk;
    ui.Text(Clip(lines[size_t(line)], r.width, font), {r.x, y, r.width, section.lineHeight}, font, c, TextAlign::Left,
            TextVAlign::Middle);
  }
}

void DevOverlay::Queue(UiBatcher& ui, int width, int height, float fps, float realSeconds) {
  if (!visible_) return;
  Gather(realSeconds);
  // The tighter axis decides: 1920x1080 gives 1.5, while 640x360 would give 0.5 and is raised to
  // 0.75.
  scale_ = std::clamp(std::min(float(width) / 1280.0f, float(height) / 720.0f), 0.75f, 3.0f);
  const float s = scale_, pad = 12 * s;
  const float w = float(width), h = float(height);
  left_ = {pad, pad, std::max(300 * s, w * 0.34f), h - 2 * pad};
  right_ = {w - pad - std::max(280 * s, w * 0.30f), pad, std::max(280 * s, w * 0.30f), h - 2 * pad};
  ui.RoundedRect({left_.x, left_.y + 4 * s, left_.width, left_.height}, 18 * s, {0.3f, 0.2f, 0.45f, 0.18f}, 16 * s);
  ui.RoundedRect(left_, 18 * s, kPanel);
  ui.RoundedRect({right_.x, right_.y + 4 * s, right_.width, right_.height}, 18 * s, {0.3f, 0.2f, 0.45f, 0.18f}, 16 * s);
  ui.RoundedRect(right_, 18 * s, kPanel);

  char head[160];
  std::snprintf(head, sizeof head, "%s   time scale %.2f   %.0f fps   frame %d", Runtime::scene().name().c_str(),
                Time::timeScale(), fps, Time::frameCount());
  header_ = {left_.x + pad, left_.y + pad * 0.6f, left_.width - 2 * pad, 24 * s};
  ui.Text(head, header_, 17 * s, kInk, TextAlign::Left, TextVAlign::Middle);

  const float inner = left_.width - 2 * pad;
  const float treeTop = header_.y + header_.height + 8 * s;
  const float split = treeTop + (left_.y + left_.height - treeTop) * 0.5f;
  tree_.rect = {left_.x + pad, treeTop, inner, split - treeTop - 6 * s};
  fields_.rect = {left_.x + pad, split, inner, left_.y + left_.height - pad - split};
  int highlight = -1;
  // The selection is an object, not a line number, so its line is searched for again each frame.
  // Testing selected_ for null stops an empty selection from matching a tree entry that also
  // resolves to null.
  for (size_t i = 0; i < treeObjects_.size(); ++i)
    if (selected_.get() && treeObjects_[i].get() == selected_.get()) highlight = int(i);
  QueueSection(ui, tree_, "Scene (" + std::to_string(treeText_.size()) + " objects)", treeText_, treeTones_, highlight);
  QueueSection(ui, fields_, "Selected", fieldText_, fieldTones_, -1);

  const float rInner = right_.width - 2 * pad;
  const float rSplit = right_.y + right_.height * 0.45f;
  store_.rect = {right_.x + pad, right_.y + pad * 0.6f, rInner, rSplit - right_.y - pad};
  log_.rect = {right_.x + pad, rSplit, rInner, right_.y + right_.height - pad - rSplit};
  QueueSection(ui, store_, "Saved state (" + std::to_string(Store::Keys().size()) + " keys)", storeText_, storeTones_,
               -1);
  // The log follows its newest line unless scrolled back.
  if (log_.scroll >= int(logText_.size()) - log_.visible - 1) log_.scroll = int(logText_.size());
  // A scroll equal to the line count is pulled back to the last page by the clamp in QueueSection:
  // 60 lines with 20 visible give 40. One wheel step back gives 37, below the threshold of 39, so
  // following stops.
  QueueSection(ui, log_, "Trace", logText_, logTones_, -1);
  ui.Text("F1 closes", {right_.x, right_.y + right_.height - 22 * s, right_.width - pad, 20 * s}, 13 * s, kDim,
          TextAlign::Right, TextVAlign::Middle);
}

UiRect DevOverlay::treeLineRect(int line) const {
  const int shown = line - tree_.scroll;
  if (!visible_ || shown < 0 || shown >= tree_.visible || line >= int(treeText_.size())) return {};
  // The 24-unit title offset must match the one in QueueSection and OnClick, or clicks and drawn
  // lines drift apart.
  return {tree_.rect.x, tree_.rect.y + 24 * scale_ + float(shown) * tree_.lineHeight, tree_.rect.width,
          tree_.lineHeight};
}

bool DevOverlay::Contains(float x, float y) const {
  return visible_ && (Inside(left_, x, y) || Inside(right_, x, y));
}

// Any point on a panel is consumed, even where there is no line to select; the selection then
// stays as it was.
bool DevOverlay::OnClick(float x, float y) {
  if (!Contains(x, y)) return false;
  if (Inside(tree_.rect, x, y)) {
    const int line = tree_.scroll + int((y - tree_.rect.y - 24 * scale_) / tree_.lineHeight);
    // The y test is needed because the cast truncates toward zero: a click on the title 10 pixels
    // above the first line gives -0.55, which becomes 0 and would pick the first visible line.
    if (y >= tree_.rect.y + 24 * scale_ && line >= 0 && line < int(treeObjects_.size())) {
      selected_ = treeObjects_[size_t(line)];
      fields_.scroll = 0;
    }
  }
  return true;
}

bool DevOverlay::OnWheel(float x, float y, float notches) {
  if (!Contains(x, y)) return false;
  // Only the sign of notches counts, so each call moves three lines however large the turn.
  const int step = notches > 0 ? -3 : 3;
  for (Section* s : {&tree_, &fields_, &store_, &log_})
    if (Inside(s->rect, x, y)) s->scroll = std::max(0, s->scroll + step);
  return true;
}

}  // namespace pt::desktop
