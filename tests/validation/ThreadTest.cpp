// One thread processing as a host's audio thread does while another (the host's UI or automation
// thread) sets parameters, switches programs, loads and saves chunks, changes the model, reads
// texts and now and then changes the rate or suspends and resumes. Nothing may crash, the audio
// thread must keep going and every output sample stays finite and bounded. Under ThreadSanitizer
// this is the run that shows data races; KESTRUM_THREAD_RUN_SECONDS shortens it there.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "Validation.h"

namespace kestrum::suite {
namespace {

using host::ChunkKind;

TEST(ThreadTest, AutomationProgramsAndChunksWhileProcessing) {
  constexpr int kBlock = 256;
  Plugin plugin;
  plugin.start(44100.0f, kBlock);

  // Chunks to load later, taken before the audio thread starts.
  Rng rng(150);
  std::vector<std::vector<std::uint8_t>> programs;
  for (VstInt32 program : {2, 9, 17}) {
    plugin.setProgram(program);
    plugin.setParameter(kDrive, rng.unit());
    plugin.setModel(rng.below(kModelCount));
    programs.push_back(plugin.chunk(ChunkKind::Program));
  }
  const std::vector<std::uint8_t> bank = plugin.chunk(ChunkKind::Bank);
  plugin.setProgram(0);

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::atomic<long> badBlocks{0};
  std::thread audio([&] {
    StereoBuffer in(kBlock), out(kBlock);
    TestSignal signal(44100.0, 0.7, 151);
    while (!stop.load(std::memory_order_acquire)) {
      signal.fill(in, 0, kBlock);
      plugin.process(in.pointers(), out.pointers(), kBlock);
      if (!counted(measure(out, 0, kBlock, kHardOutputBound).finite)) {
        badBlocks.fetch_add(1);
      }
      blocks.fetch_add(1, std::memory_order_release);
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(threadRunSeconds());
  long operations = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const int op = rng.below(200);
    if (op < 100) {
      const float value = rng.below(20) == 0 ? (rng.below(2) ? 2.0f : -1.0f) : rng.unit();
      plugin.setParameter(rng.below(kParameterCount), value);
    } else if (op < 120) {
      plugin.setProgram(rng.below(kProgramCount));
    } else if (op < 140) {
      plugin.setChunk(ChunkKind::Program, programs[rng.below(static_cast<int>(programs.size()))]);
    } else if (op < 145) {
      plugin.setChunk(ChunkKind::Bank, bank);
    } else if (op < 160) {
      plugin.chunk(rng.below(2) ? ChunkKind::Program : ChunkKind::Bank);
    } else if (op < 175) {
      char text[256] = {};
      plugin.dispatch(effGetParamDisplay, rng.below(kParameterCount), 0, text);
      plugin.programName();
    } else if (op < 190) {
      plugin.setModel(rng.below(kModelCount));
    } else if (op < 192) {
      plugin.setSampleRate(rng.below(2) ? 44100.0f : 48000.0f);
    } else if (op < 193) {
      plugin.suspend();
      plugin.resume();
    } else {
      plugin.parameter(rng.below(kParameterCount));
    }
    ++operations;
    if (operations % 256 == 0) {
      plugin.hostCallback().clearCalls();
      // Let the audio thread in now and then, as a UI thread between events would.
      std::this_thread::yield();
    }
  }
  stop.store(true, std::memory_order_release);
  audio.join();

  std::printf("threads: %ld blocks processed while the other thread made %ld calls\n", blocks.load(), operations);
  EXPECT_EQ(badBlocks.load(), 0) << "blocks with samples not finite";
  EXPECT_TRUE(counted(blocks.load() >= 10)) << "the audio thread processed only " << blocks.load() << " blocks";
  EXPECT_TRUE(counted(operations >= 100)) << "the other thread did only " << operations << " operations";

  // Afterwards the instance plays normally (at unity gains: the run left random ones).
  plugin.setSampleRate(44100.0f);
  for (VstInt32 index : kGainParameters) {
    plugin.setParameter(index, index == kDryGain ? 0.0f : 0.5f);
  }
  const int frames = framesOf(0.5, 44100.0);
  StereoBuffer in = testSignal(frames, 44100.0, 152), out;
  plugin.render(in, out, frames, kBlock);
  EXPECT_TRUE(sane(out, 0, frames));
  EXPECT_TRUE(audible(out, framesOf(kSettleSeconds, 44100.0), frames));
}

}  // namespace
}  // namespace kestrum::suite
