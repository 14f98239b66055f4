#pragma once
// The rewarded-video service. No ad network exists on the desktop: there the "video" is an
// in-house full-screen panel that the backend draws while showing() is true. A grant never waits
// for a video to end; callers ask IsReady(), call Show() and pay at once.
namespace pt {

class RewardedVideo {
 public:
  static bool IsReady();
  static void Show();  // does nothing but log when no video is ready

  // The desktop behaviour: ready a few seconds after start, shows for a few seconds (or until
  // Close()), then loads the next one. Advanced by the frame loop with unscaled time.
  static void UseDesktopBehaviour(float loadSeconds = 3, float showSeconds = 4);
  // The scripted behaviour for tests and scripts: ready exactly when told, Show() only counts.
  static void SetScripted(bool ready);
  static bool showing();     // the desktop panel is up
  static float showProgress();  // 0..1 of the current showing, for the panel's bar
  static void Close();       // the panel's close control
  static int shownCount();   // videos asked for since start
  static void Tick(float unscaledSeconds);
  static void Reset();       // back to the start-up state (keeps the chosen behaviour)
};

}  // namespace pt
