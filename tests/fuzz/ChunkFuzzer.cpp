// Fuzz target: effSetChunk with any bytes, as a host restoring a project does. The input is a
// flags byte and the chunk:
//
//   byte 0    bit 0 a bank chunk (else a program chunk); bit 1 if the bytes are refused, try
//             them again cut or zero-padded to the size the effect takes; bits 2-6 the
//             program to select afterwards; bit 7 set the chunk while processing is on
//   bytes 1.. the chunk, passed in a buffer of exactly its size
//
// Then the effect must hand back a chunk that it takes again unchanged, report sane
// parameters and texts, process a block to finite output, select another program and process
// once more.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzHost.h"

namespace {

constexpr int32_t kBlockFrames = 64;

void ProcessBlock(TFuzzInstance& instance) {
  static const std::vector<float> noTone;
  instance.Process(kBlockFrames, noTone, TFuzzInstance::TBlockLayout());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzAttachLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const bool isPreset = (flags & 1) == 0;
  const bool fitToSize = (flags & 2) != 0;
  const VstInt32 nextProgram = (flags >> 2) & 31;
  const bool whileProcessing = (flags & 128) != 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);

  TFuzzInstance instance;
  instance.Dispatch(effOpen);
  instance.Dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
  instance.Dispatch(effSetBlockSize, 0, kBlockFrames);
  if (whileProcessing) {
    instance.Dispatch(effMainsChanged, 0, 1);
    ProcessBlock(instance);
  }

  const size_t expectedSize = instance.GetChunk(isPreset).size();
  VstIntPtr taken = instance.SetChunk(bytes, isPreset);
  FUZZ_CHECK(taken == 0 || taken == 1, "effSetChunk answered neither 0 nor 1");
  if (taken == 0 && fitToSize) {
    std::vector<uint8_t> fitted = bytes;
    fitted.resize(expectedSize, 0);
    taken = instance.SetChunk(fitted, isPreset);
    FUZZ_CHECK(taken == 1, "a chunk of the effect's own size was refused");
  }

  // What the effect answers now it takes back as it is.
  const std::vector<uint8_t> first = instance.GetChunk(isPreset);
  FUZZ_CHECK(first.size() == expectedSize, "the chunk size changed");
  FUZZ_CHECK(instance.SetChunk(first, isPreset) == 1, "the effect refused its own chunk");
  FUZZ_CHECK(instance.GetChunk(isPreset) == first, "a chunk did not survive a round trip");
  instance.CheckState();

  if (!whileProcessing) instance.Dispatch(effMainsChanged, 0, 1);
  ProcessBlock(instance);
  instance.Dispatch(effSetProgram, 0, nextProgram);
  ProcessBlock(instance);
  instance.CheckState();
  instance.Dispatch(effMainsChanged, 0, 0);
  return 0;
}
