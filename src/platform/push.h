#pragma once
// The push-messaging service: a registration token for this install, and messages sent to it.
// The game only listens: it subscribes to the two events, runs the dependency check and brings
// the service up through its default instance.
//
// On the desktop there is no remote push service. The check reports the service unavailable, in
// plain words, unless the setting "push_inbox" names a local folder: then the service is a
// watcher of that folder. Each file "*.json" dropped there is one message,
// {"from": "the sender", "text": "what it says"}, delivered once (the file is then renamed to
// "*.json.read"); the token is a random one made for this run. Nothing is ever sent anywhere.
// Scripted runs (tests, the driver) deliver the token and the messages they are told.
//
// What arrives is untrusted text: it is handed to the handlers as it came, and must reach the
// log only through Log::Printable; it is never opened or run. The token is a secret of the
// install and never reaches the log.
//
// Threads: CheckDependencies completes on a worker thread, where its handler may touch nothing
// but this service and the log; everything else (the other check's completion, the events) is
// delivered on the main loop at the start of a frame.
//
// Internals: push.cpp (a worker per check, one for the inbox, a mutex over the shared state).
#include <functional>
#include <string>

#include "platform/event.h"

namespace pt {

struct PushMessage {
  std::string from;  // the sender as the service names it
  std::string text;
};

struct PushStatus {
  bool available = false;
  std::string reason;  // why not, in plain words; empty when available
  std::string ToString() const;  // "available", or "unavailable: " and the reason
};

class PushMessaging {
 public:
  // Class-wide, like the service they stand for; handlers are known by their owner, who removes
  // them before it goes.
  static EventOf<std::string>& TokenReceived();
  static EventOf<PushMessage>& MessageReceived();

  using CheckDone = std::function<void(const PushStatus&)>;
  // Finds out whether the service can work here. `done` runs once, on a worker thread; it may
  // run after its caller has gone, so it must hold nothing of it.
  static void CheckDependencies(CheckDone done);
  // The same, with `done` delivered on the main loop at the start of a later frame.
  static void CheckDependenciesOnMainThread(CheckDone done);
  // The service's default instance: brings the service up once (any thread). A service that
  // cannot work here stays down, with a trace line.
  static void DefaultInstance();
  static bool isUp();

  // The frame's start: finished checks, tokens and messages reach the main loop here.
  static void DeliverQueued();

  // --- App and test side. ---
  // The inbox folder of the setting "push_inbox", if any, read every two seconds by a worker
  // once the service is up; without `watch`, only when ReadInbox is called (tests).
  static void UseDesktopBehaviour(bool watch = true);
  // Checks complete with `status`; once up, the service delivers what Script* queue.
  static void SetScripted(PushStatus status);
  static void ScriptToken(std::string token);
  static void ScriptMessage(PushMessage message);
  // The desktop's inbox read once now, on the caller's thread; returns the messages queued.
  static int ReadInbox();
  // Down, nothing queued, checks finished; keeps the chosen behaviour.
  static void Reset();
};

}  // namespace pt
