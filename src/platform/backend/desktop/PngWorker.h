#pragma once
// Writes PNG files off the main loop. Encoding a 720p frame takes tens of milliseconds, several
// frames' worth, so a photo's pixels are handed over (moved, not copied) and a worker thread
// compresses and writes them; the frame that took the photo pays only for reading it back.
//
// What finished is reported on the main loop, by Poll() or Finish(), so trace and error lines
// come in the loop's order.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pt::desktop {

class PngWorker {
 public:
  PngWorker() = default;
  ~PngWorker();  // finishes what is queued
  PngWorker(const PngWorker&) = delete;
  PngWorker& operator=(const PngWorker&) = delete;

  // Queues `rgba` (top-down rows, width * height * 4 bytes) for `path`; false with an error
  // line, and nothing queued, when the size or the pixels are wrong.
  bool Write(std::string path, int width, int height, std::vector<uint8_t> rgba);
  // Writes the lines of the files finished since the last call; how many finished.
  int Poll();
  // Waits until every queued file is written, then Poll()s. The worker stops until the next Write.
  int Finish();
  int pending() const;  // queued or being written

 private:
  struct Job {
    std::string path;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
  };
  struct Done {
    std::string path;
    std::string error;  // empty: written
  };
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Job> jobs_;
  std::vector<Done> done_;
  int busy_ = 0;  // queued or being written
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace pt::desktop
