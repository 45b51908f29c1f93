// Fuzz target: a sequence of host calls against one effect instance made through the library
// entry. The input is a list of calls, each a 12-byte head and a payload:
//
//   byte 0      what: 0..191 the dispatcher opcode (byte % 64, so 59..63 are unknown ones);
//               192..207 setParameter, 208..223 getParameter, 224..239 processReplacing,
//               240..255 process (accumulating)
//   byte 1      index, signed; -128 and 127 stand for the 32-bit extremes
//   bytes 2..5  value, little-endian int32
//   bytes 6..9  opt, a little-endian float (any bits: NaN and infinities too)
//   byte 10     bits 0-1 the pointer: 0 null, 1 a zeroed 4 KiB buffer, 2 the payload, 3 a
//               copy of the last chunk the effect handed out; bit 2 moves value out of the
//               32-bit range (bit 3 down rather than up); effSetSpeakerArrangement gets a
//               zeroed structure in value with bit 6; for processing, bit 3 gives both inputs
//               one buffer, bit 4 processes in place, bit 5 leaves the second input null
//   byte 11     payload length (cut at the end of the input)
//
// The pointers are what a host may pass: effSetChunk gets a buffer of exactly the bytes and a
// size no larger; answers are written into zeroed host buffers; structures that hold pointers
// of their own get a zeroed buffer; effEditOpen never gets a window. Processing calls take
// value % 257 frames, no more than the announced block size, with the payload's floats as
// samples. effClose ends the sequence.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/LittleEndian.h"
#include "tests/fuzz/FuzzHost.h"

namespace {

constexpr size_t kHeadSize = 12;
constexpr int kMaxCalls = 128;

enum TPointerKind : uint8_t { pkNull = 0, pkZeroed = 1, pkPayload = 2, pkLastChunk = 3 };

struct TCall {
  uint8_t What;
  VstInt32 Index;
  VstIntPtr Value;
  float Opt;
  uint8_t Flags;
  const uint8_t* Payload;
  size_t PayloadSize;
};

VstInt32 IndexOf(uint8_t byte) {
  const auto index = static_cast<int8_t>(byte);
  if (index == INT8_MIN) return INT32_MIN;
  if (index == INT8_MAX) return INT32_MAX;
  return index;
}

// Moves a value past the 32-bit range while keeping its low 32 bits, so an effect that cut it
// to 32 bits would see the value the size checks were made for.
VstIntPtr Widened(VstIntPtr value, uint8_t flags) {
  if (!(flags & 4) || sizeof(VstIntPtr) <= 4) return value;
  const VstIntPtr step = static_cast<VstIntPtr>(INT64_C(1) << 32);
  return (flags & 8) ? value - step : value + step;
}

// Structures a host fills with pointers of its own: a zeroed one is the only safe kind.
bool TakesHostStructure(VstInt32 opcode) {
  switch (opcode) {
    case effProcessEvents:
    case effOfflineNotify:
    case effOfflinePrepare:
    case effOfflineRun:
    case effProcessVarIo:
    case effSetSpeakerArrangement:
      return true;
    default:
      return false;
  }
}

// Opcodes whose pointer the effect reads as text or data the host wrote.
bool ReadsHostBytes(VstInt32 opcode) {
  switch (opcode) {
    case effSetProgramName:
    case effString2Parameter:
    case effCanDo:
    case effVendorSpecific:
      return true;
    default:
      return false;
  }
}

std::vector<float> SamplesOf(const TCall& call) {
  std::vector<float> samples(call.PayloadSize / 4);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = LittleEndian::LoadFloat(call.Payload + 4 * i);
  return samples;
}

void Dispatch(TFuzzInstance& instance, const TCall& call) {
  const VstInt32 opcode = call.What % 64;
  uint8_t kind = call.Flags & 3;
  VstIntPtr value = call.Value;
  if (opcode == effEditOpen) kind = pkNull;
  if (TakesHostStructure(opcode) && kind != pkNull) kind = pkZeroed;

  // Answers and host structures: a zeroed host buffer. effSetChunk: exactly the bytes.
  std::vector<uint8_t> hostBuffer;
  std::unique_ptr<uint8_t[]> exact;
  void* ptr = nullptr;
  if (opcode == effSetChunk && kind != pkNull) {
    const std::vector<uint8_t> bytes =
        kind == pkPayload ? std::vector<uint8_t>(call.Payload, call.Payload + call.PayloadSize)
        : kind == pkLastChunk ? instance.LastChunk()
                              : std::vector<uint8_t>(TFuzzInstance::kHostBufferSize, 0);
    exact.reset(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    ptr = exact.get();
    // A host never claims more bytes than it passes; the last chunk goes back at its size.
    const auto size = static_cast<VstIntPtr>(bytes.size());
    if (kind == pkLastChunk || value > size) value = size;
  } else if (kind != pkNull) {
    hostBuffer.assign(TFuzzInstance::kHostBufferSize, 0);
    if (kind == pkPayload && ReadsHostBytes(opcode)) {
      // Text stays NUL-terminated: the buffer is longer than any payload.
      std::copy(call.Payload, call.Payload + call.PayloadSize, hostBuffer.begin());
    } else if (kind == pkLastChunk && ReadsHostBytes(opcode)) {
      const auto& chunk = instance.LastChunk();
      std::copy_n(chunk.begin(), std::min(chunk.size(), hostBuffer.size() - 1), hostBuffer.begin());
    }
    ptr = hostBuffer.data();
  }
  // effSetSpeakerArrangement takes a second structure in value.
  std::vector<uint8_t> valueStructure;
  if (opcode == effSetSpeakerArrangement) {
    if (call.Flags & 0x40) {
      valueStructure.assign(TFuzzInstance::kHostBufferSize, 0);
      value = reinterpret_cast<VstIntPtr>(valueStructure.data());
    } else {
      value = 0;
    }
  } else {
    value = Widened(value, call.Flags);
  }
  instance.Dispatch(opcode, call.Index, value, ptr, call.Opt);
}

void Run(TFuzzInstance& instance, const TCall& call) {
  if (call.What < 192) {
    Dispatch(instance, call);
    return;
  }
  switch ((call.What - 192) / 16) {
    case 0:
      instance.SetParameter(call.Index, call.Opt);
      break;
    case 1:
      instance.GetParameter(call.Index);
      break;
    default: {
      TFuzzInstance::TBlockLayout layout;
      layout.Replacing = call.What < 240;
      layout.SameInputs = (call.Flags & 8) != 0;
      layout.InPlace = (call.Flags & 16) != 0;
      layout.MissingChannel = (call.Flags & 32) != 0;
      const auto frames = static_cast<int32_t>(static_cast<uint32_t>(call.Value) % 257);
      instance.Process(frames, SamplesOf(call), layout);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzAttachLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInstance instance;
  size_t at = 0;
  for (int n = 0; n < kMaxCalls && size - at >= kHeadSize; ++n) {
    const uint8_t* head = data + at;
    TCall call;
    call.What = head[0];
    call.Index = IndexOf(head[1]);
    call.Value = LittleEndian::LoadInt(head + 2);
    call.Opt = LittleEndian::LoadFloat(head + 6);
    call.Flags = head[10];
    at += kHeadSize;
    call.PayloadSize = std::min<size_t>(head[11], size - at);
    call.Payload = data + at;
    at += call.PayloadSize;
    Run(instance, call);
    if (instance.IsClosed()) return 0;
  }
  instance.CheckState();
  return 0;
}
