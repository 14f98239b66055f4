/*
 * Feeds image jobs through a queue to one thread, started on first use, and gathers the outcomes
 * in a second list. One mutex guards both lists, the count and the stop flag. Finish joins the
 * thread outside that mutex, so Write and Finish must not run at the same time.
 */
#include "platform/backend/desktop/PngWorker.h"

#include "platform/backend/desktop/ScreenshotWriter.h"
#include "platform/log.h"

namespace pt::desktop {

PngWorker::~PngWorker() { Finish(); }

bool PngWorker::Write(std::string path, int width, int height, std::vector<uint8_t> rgba) {
  std::string error;
  if (!ScreenshotWriter::CheckPixels(path, width, height, rgba, error)) {
    Log::Error(error);
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back({std::move(path), width, height, std::move(rgba)});
  ++busy_;
  if (!thread_.joinable()) {
    // Finish leaves the flag set, and a new thread would see it and quit once its queue ran empty.
    stop_ = false;
    thread_ = std::thread(&PngWorker::Run, this);
  }
  wake_.notify_one();
  return true;
}

void PngWorker::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, nothing left
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Encoding runs unlocked, so Write and Poll need not wait for it.
    lock.unlock();
    std::string error;
    ScreenshotWriter::WritePng(job.path, job.width, job.height, job.rgba.data(), error);
    job.rgba = {};  // the pixels go before the next job's arrive
    lock.lock();
    done_.push_back({std::move(job.path), std::move(error)});
    // Lowered only after the result is listed, so Finish's closing Poll reports the last file too.
    --busy_;
    idle_.notify_all();
  }
}

int PngWorker::Poll() {
  std::vector<Done> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done.swap(done_);
  }
  for (const Done& d : done) {
    if (d.error.empty()) {
      Log::Trace("PngWorker: wrote " + d.path);
    } else {
      Log::Error(d.error);
    }
  }
  return int(done.size());
}

int PngWorker::Finish() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0; });
    stop_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  return Poll();
}

int PngWorker::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_;
}

}  // namespace pt::desktop
