#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tumble {

// Times of the named stages of a frame, frame by frame: what the inspector shows and
// --profile prints. A stage may run several times in a frame (a physics step); its time in
// that frame is the sum. Stages nest: one begun inside another is its child, and the
// frame itself is the root. Plain numbers in and out, so it is tested without clocks;
// Profiler feeds it from the running game.
class StageTimes {
 public:
  using StageId = int;

  StageTimes();

  struct Row {
    std::string name;
    // 0 for the frame, 1 for the stages directly in it, and so on.
    int depth = 0;
    double callsPerFrame = 0.0;
    double meanMs = 0.0;
    double p90Ms = 0.0;
    // Of the mean frame.
    double share = 0.0;
  };

  // The frames the inspector looks back over.
  static constexpr int kRecentFrames = 240;
  // The row of frame time outside every top-level stage.
  static constexpr const char* kUntimed = "untimed";

  // The stage of that name, made on first use.
  StageId Stage(std::string_view name);
  // A stage begins at this nesting depth (1 directly in the frame). Its first begin fixes
  // its parent (the stage last begun one level up) and places its row after the sibling
  // that ran before it in that frame, so rows follow the frame's order even when a stage
  // first runs frames after the others (a physics step).
  void Begin(StageId stage, int depth);
  void Add(StageId stage, double seconds);
  // Closes the frame: each stage's sum joins its history, stages that did not run count 0.
  void EndFrame(double frameSeconds);
  // Drops the open frame's times, as when timing stops in the middle of one.
  void DiscardFrame();
  // Forgets every frame; stage names stay.
  void Clear();

  long frames() const { return frames_; }
  // Every frame since the last Clear; p90 to within 2 % of the value.
  std::vector<Row> Run() const;
  // The last kRecentFrames frames (fewer at the start), exact.
  std::vector<Row> Recent() const;
  // stage (indented by depth), calls per frame, mean ms, p90 ms, share of the frame.
  static std::string Table(const std::vector<Row>& rows);

 private:
  // Times from 1 µs to about 14 s in steps of 4 %; below that, 0.
  static constexpr int kBuckets = 420;
  static constexpr double kBucketBase = 0.001;
  static constexpr double kBucketGrowth = 1.04;

  static constexpr StageId kFrame = -1;
  static constexpr StageId kNone = -2;

  struct Series {
    std::string name;
    StageId parent = kNone;  // kNone until first begun
    std::vector<StageId> children;  // in row order
    double openSeconds = 0.0;
    int openCalls = 0;
    // Since Clear: sums, and how many frames (by their time) fell in each bucket; frames
    // before the stage existed are zeros.
    double totalSeconds = 0.0;
    long totalCalls = 0;
    long counted = 0;
    std::array<long, kBuckets + 1> buckets{};
    std::array<float, kRecentFrames> recentMs{};
    std::array<float, kRecentFrames> recentCalls{};
  };

  Series& At(StageId stage) { return stage == kFrame ? frame_ : stages_[static_cast<size_t>(stage)]; }
  void Close(Series& series, double seconds, int calls);
  // Rows in tree order, each with its depth: frame first, untimed last.
  template <class Fn>
  void Walk(Fn fn) const;
  double RunP90(const Series& series) const;

  static int Bucket(double ms);
  static double BucketMiddle(int bucket);

  std::vector<Series> stages_;
  // Looked up by string_view without making a string.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, StageId, NameHash, std::equal_to<>> byName_;
  Series frame_;
  Series untimed_;
  // By depth: the stage last begun there in this frame (kFrame at 0).
  std::vector<StageId> lastBegun_{kFrame};
  long frames_ = 0;
  int cursor_ = 0;  // next slot of the recent rings
};

}  // namespace tumble
