/*
 * Collects stage times during a frame and turns them into rows of statistics. Begin builds the
 * tree of stages, Add sums time into the open frame, and EndFrame moves those sums into totals, a
 * histogram and a ring of recent frames. Run reads the totals and histogram, Recent reads the
 * ring, and both list their rows through Walk.
 */
#include "platform/core/StageTimes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tumble {

namespace {

// Nearest rank: the smallest value with at least 90 % of the frames at or below it.
long P90Rank(long frames) { return std::max(1L, static_cast<long>(std::ceil(0.9 * static_cast<double>(frames)))); }

}  // namespace

StageTimes::StageTimes() {
  frame_.name = "frame";
  untimed_.name = kUntimed;
}

// Ids are indexes into stages_, which never shrinks, so callers may keep them, even across Clear.
StageTimes::StageId StageTimes::Stage(std::string_view name) {
  const auto found = byName_.find(name);
  if (found != byName_.end()) return found->second;
  const auto id = static_cast<StageId>(stages_.size());
  stages_.emplace_back();
  stages_.back().name = std::string(name);
  byName_.emplace(std::string(name), id);
  return id;
}

void StageTimes::Begin(StageId stage, int depth) {
  const auto level = static_cast<size_t>(std::max(depth, 1));
  if (lastBegun_.size() <= level) lastBegun_.resize(level + 1, kNone);
  Series& series = At(stage);
  if (series.parent == kNone) {
    StageId parent = kFrame;
    // Searches upwards past depths where nothing has begun this frame. Entry 0 holds kFrame, so
    // the search ends there at the latest.
    for (size_t up = level; up-- > 0;) {
      if (lastBegun_[up] != kNone) {
        parent = lastBegun_[up];
        break;
      }
    }
    series.parent = parent;
    std::vector<StageId>& siblings = At(parent).children;
    const StageId before = lastBegun_[level];
    const auto after = before == kNone ? siblings.end() : std::find(siblings.begin(), siblings.end(), before);
    // If physics first runs in a later frame, after Start and before Update, lastBegun_ holds
    // Start and physics goes in right behind it. With no earlier sibling this frame, or one whose
    // parent is a different stage, it goes to the front.
    siblings.insert(after == siblings.end() ? siblings.begin() : after + 1, stage);
  }
  lastBegun_[level] = stage;
  // What was begun deeper belonged to the previous sibling.
  lastBegun_.resize(level + 1);
}

void StageTimes::Add(StageId stage, double seconds) {
  Series& series = At(stage);
  series.openSeconds += seconds;
  series.openCalls += 1;
}

void StageTimes::Close(Series& series, double seconds, int calls) {
  const double ms = seconds * 1000.0;
  series.totalSeconds += seconds;
  series.totalCalls += calls;
  series.counted += 1;
  series.buckets[static_cast<size_t>(Bucket(ms))] += 1;
  series.recentMs[static_cast<size_t>(cursor_)] = static_cast<float>(ms);
  series.recentCalls[static_cast<size_t>(cursor_)] = static_cast<float>(calls);
  series.openSeconds = 0.0;
  series.openCalls = 0;
}

// Only the frame's direct children are summed, since deeper stages would be counted twice, and
// this happens before Close zeroes the open sums. A 16 ms frame with children of 5 and 9 ms leaves
// 2 ms untimed; the clamp keeps that from going negative.
void StageTimes::EndFrame(double frameSeconds) {
  double inStages = 0.0;
  for (StageId child : frame_.children) inStages += At(child).openSeconds;
  for (Series& series : stages_) Close(series, series.openSeconds, series.openCalls);
  Close(untimed_, std::max(0.0, frameSeconds - inStages), 1);
  Close(frame_, frameSeconds, 1);
  ++frames_;
  // Moves on only after every series has been closed, so one slot means the same frame in all
  // rings.
  cursor_ = (cursor_ + 1) % kRecentFrames;
  lastBegun_.assign(1, kFrame);
}

void StageTimes::DiscardFrame() {
  for (Series& series : stages_) {
    series.openSeconds = 0.0;
    series.openCalls = 0;
  }
  lastBegun_.assign(1, kFrame);
}

// Parents and children survive along with the names, so rows keep their order. Without them a
// known stage would have to be placed again at its next Begin.
void StageTimes::Clear() {
  for (Series* series : {&frame_, &untimed_}) {
    Series fresh;
    fresh.name = series->name;
    fresh.children = series->children;
    *series = fresh;
  }
  for (Series& series : stages_) {
    Series fresh;
    fresh.name = series.name;
    fresh.parent = series.parent;
    fresh.children = series.children;
    series = fresh;
  }
  frames_ = 0;
  cursor_ = 0;
  lastBegun_.assign(1, kFrame);
}

// Follows the children lists from the frame, so a stage that was looked up but never begun gets no
// row. untimed_ is in no such list and is passed separately.
template <class Fn>
void StageTimes::Walk(Fn fn) const {
  const auto visit = [&](const auto& self, const Series& series, int depth) -> void {
    fn(series, depth);
    for (StageId child : series.children) self(self, stages_[static_cast<size_t>(child)], depth + 1);
  };
  visit(visit, frame_, 0);
  fn(untimed_, 1);
}

// Bucket 0 takes times below kBucketBase, and NaN too; longer times than the table covers land in
// the last bucket. For 1 ms, log(1000) / log(1.04) is about 176.1, which gives bucket 177.
int StageTimes::Bucket(double ms) {
  if (!(ms >= kBucketBase)) return 0;
  const double steps = std::log(ms / kBucketBase) / std::log(kBucketGrowth);
  return static_cast<int>(std::min(static_cast<double>(kBuckets), 1.0 + std::floor(steps)));
}

// The half step gives the geometric middle, about 2 % from either edge: bucket 177 yields about
// 1.015 ms.
double StageTimes::BucketMiddle(int bucket) {
  if (bucket == 0) return 0.0;
  return kBucketBase * std::pow(kBucketGrowth, static_cast<double>(bucket - 1) + 0.5);
}

double StageTimes::RunP90(const Series& series) const {
  const long rank = P90Rank(frames_);
  // Frames closed before the stage existed count as zeros, in the first bucket.
  long seen = frames_ - series.counted;
  // For 100 frames the rank is 90. A stage made after the first 95 starts with seen = 95, so its
  // p90 is 0.
  for (int b = 0; b <= kBuckets; ++b) {
    seen += series.buckets[static_cast<size_t>(b)];
    if (seen >= rank) return BucketMiddle(b);
  }
  return BucketMiddle(kBuckets);
}

std::vector<StageTimes::Row> StageTimes::Run() const {
  std::vector<Row> rows;
  if (frames_ == 0) return rows;
  const double frames = static_cast<double>(frames_);
  const double frameMs = frame_.totalSeconds * 1000.0 / frames;
  Walk([&](const Series& series, int depth) {
    Row row;
    row.name = series.name;
    row.depth = depth;
    // Divides by all frames, not just those in which the stage ran, so a rare stage shows a
    // fraction of a call.
    row.callsPerFrame = static_cast<double>(series.totalCalls) / frames;
    row.meanMs = series.totalSeconds * 1000.0 / frames;
    row.p90Ms = RunP90(series);
    row.share = frameMs > 0.0 ? row.meanMs / frameMs : 0.0;
    rows.push_back(row);
  });
  return rows;
}

std::vector<StageTimes::Row> StageTimes::Recent() const {
  std::vector<Row> rows;
  const auto n = static_cast<int>(std::min<long>(frames_, kRecentFrames));
  if (n == 0) return rows;
  // The last n slots before the cursor.
  const auto last = [&](const std::array<float, kRecentFrames>& ring) {
    std::vector<double> values;
    values.reserve(static_cast<size_t>(n));
    // Adding kRecentFrames keeps the index from going negative: at cursor_ 1, i = 2 reads slot
    // 239.
    for (int i = 1; i <= n; ++i) values.push_back(ring[static_cast<size_t>((cursor_ - i + kRecentFrames) % kRecentFrames)]);
    return values;
  };
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
  };
  double frameMs = mean(last(frame_.recentMs));
  Walk([&](const Series& series, int depth) {
    std::vector<double> ms = last(series.recentMs);
    Row row;
    row.name = series.name;
    row.depth = depth;
    row.callsPerFrame = mean(last(series.recentCalls));
    row.meanMs = mean(ms);
    std::sort(ms.begin(), ms.end());
    // Ranks count from 1, indexes from 0: with 240 frames the rank is 216 and the value is
    // ms[215].
    row.p90Ms = ms[static_cast<size_t>(P90Rank(n) - 1)];
    row.share = frameMs > 0.0 ? row.meanMs / frameMs : 0.0;
    rows.push_back(row);
  });
  return rows;
}

std::string StageTimes::Table(const std::vector<Row>& rows) {
  size_t width = 5;
  for (const Row& row : rows) width = std::max(width, row.name.size() + 2 * static_cast<size_t>(row.depth));
  std::string out;
  char line[256];
  std::snprintf(line, sizeof line, "%-*s %7s %9s %9s %7s\n", static_cast<int>(width), "stage", "calls", "mean ms",
                "p90 ms", "share");
  out += line;
  for (const Row& row : rows) {
    const std::string name = std::string(2 * static_cast<size_t>(row.depth), ' ') + row.name;
    std::snprintf(line, sizeof line, "%-*s %7.2f %9.3f %9.3f %6.1f%%\n", static_cast<int>(width), name.c_str(),
                  row.callsPerFrame, row.meanMs, row.p90Ms, row.share * 100.0);
    out += line;
  }
  return out;
}

}  // namespace tumble
