#include "tests/fuzz/FuzzHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "frame/MessageBox.h"
#include "frame/PluginEntry.h"

// The fuzz targets' message box, in place of the system's: an error the effect catches is an
// answer, not a finding, and its text is dropped.
void ShowPluginMessage(const std::string&) {}

namespace {

constexpr int32_t kProgramNameLength = 24;  // what a host is shown of a program name

bool WritesProgramName(VstInt32 opcode) { return opcode == effGetProgramName || opcode == effGetProgramNameIndexed; }

bool WritesText(VstInt32 opcode) {
  switch (opcode) {
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
    case effGetEffectName:
    case effGetErrorText:
    case effGetVendorString:
    case effGetProductString:
      return true;
    default:
      return WritesProgramName(opcode);
  }
}

}  // namespace

void FuzzCheckFailed(const char* file, int line, const char* condition, const char* text) {
  std::fprintf(stderr, "%s:%d: check failed: %s: %s\n", file, line, condition, text);
  std::fflush(stderr);
  std::abort();
}

void FuzzAttachLibrary() {
  static const bool attached = [] {
    LibraryAttach();
    return true;
  }();
  (void)attached;
}

namespace {

// The plug-in's main, linked in.
AEffect* VSTCALLBACK InProcessEntry(audioMasterCallback host) { return CreateEffectInstance(host); }

kestrum::host::PluginEntryProc AttachedEntry() {
  FuzzAttachLibrary();
  return InProcessEntry;
}

}  // namespace

// The instance checks the record's magic and dispatcher; a refusal throws, which aborts.
TFuzzInstance::TFuzzInstance() : FInstance(AttachedEntry(), "main", FHost) {
  FUZZ_CHECK(Record().numInputs <= kChannels && Record().numOutputs <= kChannels, "more channels than the host has");
}

VstIntPtr TFuzzInstance::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  FUZZ_CHECK(!IsClosed(), "a call after effClose");
  if (opcode == effClose) return FInstance.close();
  const VstIntPtr answer = FInstance.dispatch(opcode, index, value, ptr, opt);
  switch (opcode) {
    case effSetBlockSize:
      // The effect keeps sizes of 1 and more that fit its 32 bits.
      if (value >= 1 && value <= INT32_MAX) FBlockSize = static_cast<int32_t>(value);
      break;
    case effSetBlockSizeAndSampleRate:
      if (value >= 1 && value <= INT32_MAX && std::isfinite(opt) && opt > 0.0f)
        FBlockSize = static_cast<int32_t>(value);
      break;
    case effGetChunk:
      if (ptr) FLastChunk.clear();
      if (ptr && answer != 0) {
        FUZZ_CHECK(answer > 0, "a negative chunk size");
        const auto* data = *static_cast<const uint8_t* const*>(ptr);
        FUZZ_CHECK(data != nullptr, "a chunk size without chunk data");
        // Every byte is read, so a size larger than the data is caught here.
        FLastChunk.assign(data, data + answer);
      }
      break;
    case effEditGetRect:
      if (ptr && answer != 0) {
        const ERect* rect = *static_cast<const ERect* const*>(ptr);
        FUZZ_CHECK(rect != nullptr, "effEditGetRect answered 1 without a rectangle");
        FUZZ_CHECK(rect->right >= rect->left && rect->bottom >= rect->top, "an inverted editor rectangle");
      }
      break;
    default:
      if (ptr && WritesText(opcode)) CheckText(static_cast<const char*>(ptr), "an answer text");
      if (ptr && WritesProgramName(opcode))
        FUZZ_CHECK(std::strlen(static_cast<const char*>(ptr)) <= kProgramNameLength, "a program name too long");
      break;
  }
  return answer;
}

void TFuzzInstance::CheckText(const char* buffer, const char* what) {
  FUZZ_CHECK(strnlen(buffer, kHostBufferSize) <= kVstMaxTextLength, what);
}

float TFuzzInstance::GetParameter(VstInt32 index) {
  const float value = FInstance.parameter(index);
  if (index >= 0 && index < Record().numParams)
    FUZZ_CHECK(value >= 0.0f && value <= 1.0f, "a parameter reads back outside 0..1");
  else
    FUZZ_CHECK(value == 0.0f, "a parameter that does not exist reads back other than 0");
  return value;
}

void TFuzzInstance::Process(int32_t frames, const std::vector<float>& samples, const TBlockLayout& layout) {
  frames = std::clamp(frames, 0, std::min(FBlockSize, kMaxFrames));
  // One allocation of exactly the block per channel, so a sample read or written past the
  // block is out of bounds.
  for (auto& buffer : FBuffers) buffer.reset(new float[static_cast<size_t>(std::max(frames, 1))]());
  float* in[kChannels] = {FBuffers[0].get(), FBuffers[1].get()};
  float* out[kChannels] = {FBuffers[2].get(), FBuffers[3].get()};
  for (int32_t c = 0; c < kChannels; ++c)
    for (int32_t i = 0; i < frames; ++i) {
      const size_t n = static_cast<size_t>(c * frames + i);
      in[c][i] = samples.empty() ? 0.25f * std::sin(0.05f * static_cast<float>(n)) : samples[n % samples.size()];
    }
  if (layout.SameInputs) in[1] = in[0];
  if (layout.InPlace && !layout.SameInputs) {
    out[0] = in[0];
    out[1] = in[1];
  } else {
    // NaN shows any sample a replacing block failed to write.
    const float fill = layout.Replacing ? std::nanf("") : 0.125f;
    std::fill(out[0], out[0] + frames, fill);
    std::fill(out[1], out[1] + frames, fill);
  }
  // An accumulating block adds to what is there: only what was finite must stay finite.
  std::vector<bool> wasFinite[kChannels];
  for (int32_t c = 0; c < kChannels; ++c)
    for (int32_t i = 0; i < frames; ++i) wasFinite[c].push_back(layout.Replacing || std::isfinite(out[c][i]));
  float* inputs[kChannels] = {in[0], layout.MissingChannel ? nullptr : in[1]};
  if (layout.Replacing)
    FInstance.processReplacing(inputs, out, frames);
  else
    FInstance.process(inputs, out, frames);
  if (layout.MissingChannel) return;  // the effect does nothing with a channel it was not given
  for (int32_t c = 0; c < Record().numOutputs; ++c)
    for (int32_t i = 0; i < frames; ++i)
      if (wasFinite[c][i]) FUZZ_CHECK(std::isfinite(out[c][i]), "an output sample is not finite");
}

std::vector<uint8_t> TFuzzInstance::GetChunk(bool isPreset) {
  void* data = nullptr;
  Dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
  return FLastChunk;
}

VstIntPtr TFuzzInstance::SetChunk(const std::vector<uint8_t>& bytes, bool isPreset) {
  // A buffer of exactly the bytes given, so any read past them is out of bounds.
  std::unique_ptr<uint8_t[]> data(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
  std::copy(bytes.begin(), bytes.end(), data.get());
  return Dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(bytes.size()), data.get());
}

void TFuzzInstance::CheckState() {
  char text[kHostBufferSize];
  for (VstInt32 i = 0; i < Record().numParams; ++i) {
    GetParameter(i);
    for (VstInt32 opcode : {effGetParamLabel, effGetParamDisplay, effGetParamName}) {
      std::memset(text, 0, sizeof(text));
      Dispatch(opcode, i, 0, text);
    }
  }
  for (VstInt32 i = 0; i < Record().numPrograms; ++i) {
    std::memset(text, 0, sizeof(text));
    Dispatch(effGetProgramNameIndexed, i, 0, text);
  }
  std::memset(text, 0, sizeof(text));
  Dispatch(effGetProgramName, 0, 0, text);
  const VstIntPtr program = Dispatch(effGetProgram);
  FUZZ_CHECK(program >= 0 && program < Record().numPrograms, "the current program is not one the host sees");
}
