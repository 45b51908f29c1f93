// Many instances: a hundred opened, run and closed in a row, and eight at once, created and run
// on threads of their own as multi-core hosts do, closed in a mixed order while the others go
// on. (Leaks are for the sanitizer build of this suite to find.)
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "Validation.h"

namespace kestrum::suite {
namespace {

constexpr int kBlock = 512;

TEST(InstanceTest, HundredInARow) {
  const float rate = 44100.0f;
  // Past the 70 ms of silence and the 50 ms fade-in of a new instance.
  const int frames = framesOf(0.16, rate);
  StereoBuffer in = testSignal(frames, rate, 31);
  const int lastBlock = frames - kBlock;
  for (int i = 0; i < 100; ++i) {
    Plugin plugin;
    plugin.start(rate, kBlock);
    StereoBuffer out;
    plugin.render(in, out, frames, kBlock);
    ASSERT_TRUE(sane(out, 0, frames)) << "instance " << i;
    ASSERT_TRUE(audible(out, lastBlock, frames)) << "instance " << i;
    ASSERT_EQ(plugin.close(), 1) << "instance " << i;
  }
}

// One instance of the eight, with what it was given and what it made.
struct Track {
  std::unique_ptr<Plugin> plugin;
  float rate = 44100.0f;
  float drive = 0.5f;
  StereoBuffer in, out;
  bool created = false;
};

void runTrack(Track& track) {
  try {
    track.plugin = std::make_unique<Plugin>();
  } catch (const std::exception&) {
    return;
  }
  track.created = true;
  track.plugin->start(track.rate, kBlock);
  track.plugin->setParameter(kDrive, track.drive);
  track.plugin->render(track.in, track.out, track.in.frames(), kBlock);
}

TEST(InstanceTest, EightAtOnce) {
  constexpr int kTracks = 8;
  const float rates[kTracks] = {44100, 48000, 44100, 96000, 44100, 22050, 44100, 192000};
  std::vector<Track> tracks(kTracks);
  for (int i = 0; i < kTracks; ++i) {
    tracks[i].rate = rates[i];
    // Tracks 0, 2 and 4 are the same track: same rate, settings and input.
    tracks[i].drive = i == 6 ? 0.8f : 0.5f;
    tracks[i].in = testSignal(framesOf(0.4, rates[i]), rates[i], i == 2 || i == 4 || i == 6 ? 32 : 33 + i);
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kTracks; ++i) {
    threads.emplace_back([&track = tracks[i]] { runTrack(track); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int i = 0; i < kTracks; ++i) {
    ASSERT_TRUE(tracks[i].created) << "track " << i;
    const int frames = tracks[i].in.frames();
    EXPECT_TRUE(sane(tracks[i].out, 0, frames)) << "track " << i;
    EXPECT_TRUE(audible(tracks[i].out, framesOf(kSettleSeconds, rates[i]), frames)) << "track " << i;
  }
  // Instances share nothing: equal tracks sound equal, and another drive on one does not leak.
  const int from = framesOf(kSettleSeconds, 44100.0f);
  const int to = tracks[0].out.frames();
  EXPECT_TRUE(sameAudio(tracks[2].out, tracks[4].out, from, to));
  EXPECT_FALSE(sameAudio(tracks[2].out, tracks[6].out, from, to)) << "drive 0.8 sounds like drive 0.5";

  // Close in a mixed order; the others keep running between the closes.
  const int order[kTracks] = {3, 0, 7, 5, 1, 6, 2, 4};
  for (int k = 0; k < kTracks; ++k) {
    EXPECT_EQ(tracks[order[k]].plugin->close(), 1) << "track " << order[k];
    for (int j = k + 1; j < kTracks; ++j) {
      Track& running = tracks[order[j]];
      StereoBuffer block(kBlock);
      running.plugin->process(running.in.pointers(), block.pointers(), kBlock);
      EXPECT_TRUE(sane(block, 0, kBlock)) << "track " << order[j] << " after closing track " << order[k];
    }
  }
}

}  // namespace
}  // namespace kestrum::suite
