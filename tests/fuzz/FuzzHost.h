// TFuzzInstance: one effect instance made in process through the plug-in's main, as the fuzz
// targets drive it. Every call keeps the host's side of the interface
// (buffers of the sizes hosts give, blocks no longer than the announced block size), and every
// answer is checked: a broken promise of the plug-in aborts, which libFuzzer reports as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/DAEffectX.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"

// Aborts with the text when the condition does not hold.
#define FUZZ_CHECK(condition, text) \
  ((condition) ? static_cast<void>(0) : FuzzCheckFailed(__FILE__, __LINE__, #condition, text))
[[noreturn]] void FuzzCheckFailed(const char* file, int line, const char* condition, const char* text);

// Library attach, once per process (the plug-in binary's loader hook does this). The plug-in's
// messages are kept quiet: FuzzHost.cpp links a message box that drops them.
void FuzzAttachLibrary();

class TFuzzInstance {
 public:
  static constexpr int32_t kChannels = 2;
  static constexpr int32_t kMaxFrames = 256;
  static constexpr size_t kHostBufferSize = 4096;

  TFuzzInstance();
  TFuzzInstance(const TFuzzInstance&) = delete;
  TFuzzInstance& operator=(const TFuzzInstance&) = delete;

  // The plain dispatcher call, with the host's bookkeeping (block size, last chunk) and the
  // checks of what the effect wrote. effClose closes the instance for good.
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  bool IsClosed() const { return FInstance.closed(); }

  void SetParameter(VstInt32 index, float value) { FInstance.setParameter(index, value); }
  // Valid indices must read back a normalised value.
  float GetParameter(VstInt32 index);

  // How the host lays out the buffers of one block.
  struct TBlockLayout {
    bool Replacing = true;        // processReplacing, else the accumulating process
    bool SameInputs = false;      // both inputs point at one buffer (a mono source)
    bool InPlace = false;         // the outputs are the input buffers
    bool MissingChannel = false;  // the second input is null
  };
  // One block of at most the announced block size (and kMaxFrames) frames, the inputs cycling
  // through `samples` (a quiet tone when empty). Output samples must be finite (for an
  // accumulating block: those that were finite before).
  void Process(int32_t frames, const std::vector<float>& samples, const TBlockLayout& layout);

  // effGetChunk, every byte of the answer read (and kept as the last chunk).
  std::vector<uint8_t> GetChunk(bool isPreset);
  const std::vector<uint8_t>& LastChunk() const { return FLastChunk; }
  // effSetChunk from a buffer of exactly the given bytes.
  VstIntPtr SetChunk(const std::vector<uint8_t>& bytes, bool isPreset);

  // Reads every parameter, its texts and the program names, checking their bounds.
  void CheckState();

 private:
  void CheckText(const char* buffer, const char* what);
  const AEffect& Record() const { return *FInstance.effect(); }

  kestrum::host::HostCallback FHost;
  kestrum::host::PluginInstance FInstance;
  int32_t FBlockSize = 1024;  // what the effect assumes until the host says otherwise
  std::vector<uint8_t> FLastChunk;
  std::unique_ptr<float[]> FBuffers[4];  // two inputs, two outputs
};
