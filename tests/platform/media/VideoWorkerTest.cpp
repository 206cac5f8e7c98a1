#include <gtest/gtest.h>

#include "platform/media/VideoWorker.h"
#include "platform/storage/TempFolder.h"
#include "support/TestVideoWriter.h"

namespace tumble {
namespace {

// Where no thread can be started (the browser build), the caller's calls do the work; the
// results must be those the worker's own thread gives.
TEST(MediaWorkerTest, WithoutAThreadTheCallersCallsOpenDecodeAheadAndSeek) {
  TempFolder folder;
  const std::string clip = (folder.path() / "clip.mp4").string();
  TestVideoWriter::Write(clip, 30);
  VideoWorker worker(false);

  worker.Open(clip, 0, 0);
  const std::optional<VideoWorker::Opened> opened = worker.TakeOpened();
  ASSERT_TRUE(opened && opened->ok) << (opened ? opened->error : "nothing opened in the call");
  EXPECT_EQ(opened->frameCount, 30u);
  // The open decoded ahead in the same call, as far as the worker looks ahead and no further.
  EXPECT_EQ(worker.progress().newest, static_cast<std::int64_t>(VideoWorker::kFramesAhead));

  VideoWorker::Frame shown;
  for (std::int64_t target : {0, 1, 5, 12}) {
    ASSERT_TRUE(worker.TakeFrame(target, shown)) << target;
    EXPECT_EQ(shown.number, target);
    EXPECT_EQ(TestVideoWriter::FrameShown(shown.image), target);
  }

  worker.Seek(25);
  ASSERT_TRUE(worker.TakeFrame(25, shown));
  EXPECT_EQ(TestVideoWriter::FrameShown(shown.image), 25);
  // Decoding stops at the end of the stream rather than asking again and again.
  ASSERT_TRUE(worker.TakeFrame(29, shown));
  EXPECT_TRUE(worker.progress().ended);

  worker.Open((folder.path() / "missing.mp4").string(), 0, 0);
  const std::optional<VideoWorker::Opened> missing = worker.TakeOpened();
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->ok);
  EXPECT_FALSE(missing->error.empty());
}

}  // namespace
}  // namespace tumble
