#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/media/AudioTrack.h"
#include "platform/media/VideoDecoder.h"
#include "platform/render/RgbaImage.h"

namespace tumble {

// Opens and decodes one video at a time on a thread of its own, so that a slow address or
// a large frame never holds up the game's frame. The main thread asks (Open, Seek, Close)
// and takes what is finished; every request replaces the ones before it, and a slow open
// that a newer request replaces is interrupted.
//   worker.Open(path, 44100, 2);
//   each frame:  if (auto opened = worker.TakeOpened()) ...
//                worker.TakeFrame(target, shown);  worker.TakeSound(chunks);
// Once open, the worker decodes on until it holds kFramesAhead frames past the frame last
// asked for, with the sound that comes with them, then waits; frames that fall behind
// the one asked for are dropped as it goes, so a short skip forward is decoded through
// at the worker's own pace.
// Where no thread can be started (the browser build has none), the caller's thread does
// the same work instead, a step at a time, inside TakeOpened and TakeFrame.
class VideoWorker {
 public:
  static constexpr std::size_t kFramesAhead = 8;

  struct Opened {
    bool ok = false;
    std::string error;
    std::uint64_t frameCount = 0;
    double frameRate = 0.0;
    bool hasSound = false;
  };
  struct Frame {
    std::int64_t number = -1;
    RgbaImage image;
  };
  struct Progress {
    // The newest frame decoded since the last open or seek; -1 before the first.
    std::int64_t newest = -1;
    bool seeking = false;
    // The stream has no frames after `newest`.
    bool ended = false;
  };

  // ownThread false: never start a thread; the caller's calls do the work (as where none
  // can be started).
  explicit VideoWorker(bool ownThread = true) : ownThread_(ownThread) {}
  // Interrupts whatever the thread is doing and waits for it to stop.
  ~VideoWorker();
  VideoWorker(const VideoWorker&) = delete;
  VideoWorker& operator=(const VideoWorker&) = delete;

  // Drops the open video and everything queued, then opens `address` (see VideoDecoder::Open).
  void Open(const std::string& address, int soundFrequency, int soundChannels);
  void Close();
  // Drops the queued frames and sound; decoding goes on from exactly `frame`. Asked before
  // the open has finished, it takes effect once it has.
  void Seek(std::int64_t frame);

  // The outcome of the last Open, once, when it is known.
  std::optional<Opened> TakeOpened();
  // Moves the newest queued frame at or before `target` into `shown`, dropping older ones;
  // false, leaving `shown` alone, when there is none. Decoding ahead counts from `target`.
  bool TakeFrame(std::int64_t target, Frame& shown);
  // Appends the sound decoded so far, in order.
  void TakeSound(std::deque<AudioChunk>& into);
  Progress progress() const;

  // For tests and tools: waits until the thread has nothing left to do for now (opened or
  // failed, decoded ahead, or at the end); false when maxSeconds pass first.
  bool WaitUntilIdle(double maxSeconds) const;

 private:
  struct OpenRequest {
    std::string address;
    int soundFrequency = 0;
    int soundChannels = 0;
  };

  void Run();
  // One request or one frame's decoding; with the lock held on entry and exit.
  void Step(std::unique_lock<std::mutex>& lock);
  // Without a thread: the steps up to the next idle point (an open, then decoding ahead).
  void StepHere(std::unique_lock<std::mutex>& lock);
  bool HasWork() const;
  // Queued frames past the target.
  std::size_t FramesAhead() const;
  void StartThread();
  // Each runs with the lock held on entry and exit, and releases it around the decoding.
  void DoOpen(std::unique_lock<std::mutex>& lock);
  // A pending seek, else the next frame.
  void DoDecode(std::unique_lock<std::mutex>& lock);
  void Push(Frame frame, std::deque<AudioChunk> sound);

  // Used only by the thread.
  std::atomic<bool> interrupt_{false};
  VideoDecoder decoder_{&interrupt_};

  mutable std::mutex lock_;
  std::condition_variable wake_;
  mutable std::condition_variable idle_;
  // Requests, newest wins. An open or close starts a new open generation, and any request
  // a new seek generation: a result whose generation has passed is dropped.
  std::optional<OpenRequest> pendingOpen_;
  bool pendingClose_ = false;
  std::optional<std::int64_t> pendingSeek_;
  std::uint64_t openGeneration_ = 0;
  std::uint64_t seekGeneration_ = 0;
  // Results.
  std::optional<Opened> opened_;
  bool open_ = false;
  std::deque<Frame> frames_;
  std::int64_t target_ = 0;
  std::deque<AudioChunk> sound_;
  Progress progress_;
  bool busy_ = false;
  bool quit_ = false;
  bool ownThread_ = true;
  std::thread thread_;
};

}  // namespace tumble
