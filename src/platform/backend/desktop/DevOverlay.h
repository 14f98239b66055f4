#pragma once
// The developer overlay (F1): the playing scene's object tree, the described fields of the
// selected object, the saved-state store's keys, the latest trace lines and the time scale.
// Click a tree line to select it; the wheel scrolls the section under the pointer. While shown it
// takes the clicks that land on it; the game keeps running underneath.
#include <string>
#include <vector>

#include "platform/backend/desktop/UiBatcher.h"
#include "platform/scene.h"

namespace pt::desktop {

class DevOverlay {
 public:
  bool visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  void Toggle() { visible_ = !visible_; }

  // Gathers what it shows (the store and the log at most a few times a second) and queues it.
  void Queue(UiBatcher& ui, int width, int height, float fps, float realSeconds);

  // Pointer input in pixels from the top-left; true when the overlay took it.
  bool Contains(float x, float y) const;
  bool OnClick(float x, float y);
  bool OnWheel(float x, float y, float notches);

  GameObject* selected() const { return selected_.get(); }
  void Select(GameObject* object) { selected_ = object ? object->Ref() : ObjectRef(); }
  // Where a line of the tree was last drawn (pixels from the top-left); empty when off screen.
  UiRect treeLineRect(int line) const;
  // The text lines of each section as last queued (for tests).
  const std::vector<std::string>& treeLines() const { return treeText_; }
  const std::vector<std::string>& fieldLines() const { return fieldText_; }
  const std::vector<std::string>& storeLines() const { return storeText_; }

 private:
  struct Section {
    UiRect rect;
    int scroll = 0;   // first line shown
    int visible = 0;  // lines that fit
    float lineHeight = 16;
  };
  void Gather(float realSeconds);
  void Walk(GameObject& object, int depth);
  void QueueSection(UiBatcher& ui, Section& section, const std::string& title, const std::vector<std::string>& lines,
                    const std::vector<int>& tones, int highlight);

  bool visible_ = false;
  ObjectRef selected_;
  std::vector<ObjectRef> treeObjects_;
  std::vector<std::string> treeText_, fieldText_, storeText_, logText_;
  std::vector<int> treeTones_, fieldTones_, storeTones_, logTones_;  // 0 normal, 1 dim, 2 heading, 3 error
  Section tree_, fields_, store_, log_;
  UiRect header_, left_, right_;
  float nextSlowGather_ = -1;
  float scale_ = 1;
};

}  // namespace pt::desktop
