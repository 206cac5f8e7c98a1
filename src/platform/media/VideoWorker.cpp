/*
 * Passes requests from the caller to a decoder and queues its pictures and sound for pickup. Open,
 * Close and Seek record a request under lock_, bump the generation counters and wake Run, which
 * performs the next job through Step. DoOpen and DoDecode note the generation, release the lock
 * while the decoder works, then compare after locking again, so a result overtaken by a newer
 * request never reaches the queues. TakeOpened and TakeFrame also do the decoding themselves when
 * there is no thread.
 */
#include "platform/media/VideoWorker.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace tumble {

VideoWorker::~VideoWorker() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    quit_ = true;
    interrupt_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void VideoWorker::StartThread() {
  // Called from Open with lock_ held, so the new thread cannot enter its loop before the request
  // is stored. If the system refuses a thread, clearing ownThread_ hands the work to StepHere from
  // then on.
  if (!ownThread_ || thread_.joinable()) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    ownThread_ = false;
  }
}

void VideoWorker::Open(const std::string& address, int soundFrequency, int soundChannels) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++openGeneration_;
    ++seekGeneration_;
    pendingOpen_ = OpenRequest{address, soundFrequency, soundChannels};
    pendingClose_ = false;
    pendingSeek_.reset();
    opened_.reset();
    open_ = false;
    frames_.clear();
    target_ = 0;
    sound_.clear();
    progress_ = {};
    interrupt_ = true;
    StartThread();
  }
  wake_.notify_all();
}

void VideoWorker::Close() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // No thread yet means Open has not run, so there is nothing to close.
    if (ownThread_ && !thread_.joinable()) return;
    ++openGeneration_;
    ++seekGeneration_;
    pendingOpen_.reset();
    pendingClose_ = true;
    pendingSeek_.reset();
    opened_.reset();
    open_ = false;
    frames_.clear();
    sound_.clear();
    progress_ = {};
    interrupt_ = true;
  }
  wake_.notify_all();
}

void VideoWorker::Seek(std::int64_t frame) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    ++seekGeneration_;
    pendingSeek_ = frame;
    target_ = frame;
    frames_.clear();
    sound_.clear();
    progress_ = {-1, true, false};
  }
  wake_.notify_all();
}

std::optional<VideoWorker::Opened> VideoWorker::TakeOpened() {
  std::unique_lock<std::mutex> lock(lock_);
  StepHere(lock);
  return std::exchange(opened_, std::nullopt);
}

bool VideoWorker::TakeFrame(std::int64_t target, Frame& shown) {
  bool took = false;
  {
    std::unique_lock<std::mutex> lock(lock_);
    target_ = target;
    StepHere(lock);
    while (!frames_.empty() && frames_.front().number <= target) {
      shown = std::move(frames_.front());
      frames_.pop_front();
      took = true;
    }
  }
  // Room in the queue: decoding ahead goes on.
  if (took) wake_.notify_all();
  return took;
}

void VideoWorker::TakeSound(std::deque<AudioChunk>& into) {
  std::lock_guard<std::mutex> guard(lock_);
  for (AudioChunk& chunk : sound_) into.push_back(std::move(chunk));
  sound_.clear();
}

VideoWorker::Progress VideoWorker::progress() const {
  std::lock_guard<std::mutex> guard(lock_);
  return progress_;
}

bool VideoWorker::WaitUntilIdle(double maxSeconds) const {
  std::unique_lock<std::mutex> lock(lock_);
  // Without a thread nothing happens between the caller's calls.
  if (!ownThread_) return true;
  // busy_ is needed beside HasWork: during an open the request has been taken out and open_ is
  // still false, so HasWork alone would report idle.
  return idle_.wait_for(lock, std::chrono::duration<double>(maxSeconds), [this] { return !busy_ && !HasWork(); });
}

bool VideoWorker::HasWork() const {
  if (pendingOpen_ || pendingClose_) return true;
  if (!open_) return false;
  return pendingSeek_.has_value() || (!progress_.ended && FramesAhead() < kFramesAhead);
}

std::size_t VideoWorker::FramesAhead() const {
  // A queued frame at or before the target does not count as ahead: with target 10 and frames 10
  // to 18 queued, 9 - 1 = 8, which reaches kFramesAhead and pauses decoding.
  const bool oneBehind = !frames_.empty() && frames_.front().number <= target_;
  return frames_.size() - (oneBehind ? 1 : 0);
}

void VideoWorker::Run() {
  std::unique_lock<std::mutex> lock(lock_);
  for (;;) {
    if (!HasWork()) idle_.notify_all();
    wake_.wait(lock, [this] { return quit_ || HasWork(); });
    // Tested under the same lock hold as the start of Step, so Step's reset of interrupt_ cannot
    // wipe out the one the destructor raised.
    if (quit_) return;
    Step(lock);
  }
}

void VideoWorker::Step(std::unique_lock<std::mutex>& lock) {
  // A new request clears the interrupt raised for the one it replaced.
  interrupt_ = false;
  if (pendingOpen_ || pendingClose_) {
    DoOpen(lock);
  } else {
    DoDecode(lock);
  }
}

void VideoWorker::StepHere(std::unique_lock<std::mutex>& lock) {
  if (ownThread_) return;
  // An open and a full queue ahead at most, so one call never decodes without end.
  for (std::size_t steps = 0; steps <= kFramesAhead && HasWork(); ++steps) Step(lock);
}

void VideoWorker::DoOpen(std::unique_lock<std::mutex>& lock) {
  const std::optional<OpenRequest> request = std::exchange(pendingOpen_, std::nullopt);
  pendingClose_ = false;
  const std::uint64_t openGeneration = openGeneration_;
  const std::uint64_t seekGeneration = seekGeneration_;
  busy_ = true;
  lock.unlock();

  decoder_.Close();
  Opened result;
  Frame first;
  std::deque<AudioChunk> sound;
  if (request) {
    result.ok = decoder_.Open(request->address, request->soundFrequency, request->soundChannels);
    if (result.ok) {
      result.frameCount = static_cast<std::uint64_t>(std::max(0L, decoder_.frameCount()));
      result.frameRate = decoder_.frameRate();
      result.hasSound = decoder_.hasSound();
      first = {decoder_.frame(), decoder_.image()};
      sound = decoder_.TakeSound();
    } else {
      result.error = decoder_.error();
    }
  }

  lock.lock();
  busy_ = false;
  // A newer Open or Close has already reset the shared state, so this outcome is dropped; a plain
  // close has none to report.
  if (openGeneration != openGeneration_ || !request) return;
  opened_ = result;
  open_ = result.ok;
  // A seek asked for meanwhile decides the first frame instead.
  if (result.ok && seekGeneration == seekGeneration_) Push(std::move(first), std::move(sound));
}

void VideoWorker::DoDecode(std::unique_lock<std::mutex>& lock) {
  const std::optional<std::int64_t> seek = std::exchange(pendingSeek_, std::nullopt);
  const std::uint64_t generation = seekGeneration_;
  busy_ = true;
  lock.unlock();

  const bool ok = seek ? decoder_.Seek(static_cast<long>(*seek)) : decoder_.NextFrame();
  Frame frame;
  if (ok) frame = {decoder_.frame(), decoder_.image()};
  std::deque<AudioChunk> sound = decoder_.TakeSound();

  lock.lock();
  busy_ = false;
  // A request made during the decoding has emptied the queues, and this frame and sound belong to
  // the old position.
  if (generation != seekGeneration_) return;
  if (seek) progress_.seeking = false;
  if (ok) {
    Push(std::move(frame), std::move(sound));
    return;
  }
  // Stops further decoding until a Seek or Open resets progress_; sound that came out with the
  // failed step is still queued.
  progress_.ended = true;
  for (AudioChunk& chunk : sound) sound_.push_back(std::move(chunk));
}

void VideoWorker::Push(Frame frame, std::deque<AudioChunk> sound) {
  // With target 20 and frame 18 queued, frame 19 replaces it, while frame 21 would line up behind
  // it. Sound is appended either way.
  progress_.newest = frame.number;
  // Of the frames at or before the target only the newest can still be shown.
  if (frame.number <= target_) frames_.clear();
  frames_.push_back(std::move(frame));
  for (AudioChunk& chunk : sound) sound_.push_back(std::move(chunk));
}

}  // namespace tumble
