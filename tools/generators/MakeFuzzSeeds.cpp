// make_fuzz_seeds DIR: writes the seed inputs of the fuzz targets (tests/fuzz) into
// DIR/dispatcher, DIR/chunk and DIR/picture, from real chunks of the effect (factory programs,
// the factory bank, a model change), from call sequences a host makes and from small pictures of
// every form the skin uses. tests/fuzz/corpus holds its output. The plug-in's code is linked in
// (the fuzz tree builds no plug-in binary); its messages go to standard error.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "common/ChunkLayout.h"
#include "common/LittleEndian.h"
#include "frame/DAEffectX.h"
#include "frame/PluginEntry.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "host/PresetFile.h"
#include "tests/support/PictureFiles.h"

namespace {

using ChunkLayout::kProgramSize;
using kestrum::host::ChunkKind;
using TBytes = std::vector<uint8_t>;

// The plug-in's main, linked in.
AEffect* VSTCALLBACK LinkedEntry(audioMasterCallback host) { return CreateEffectInstance(host); }

// Appends four bytes by growing the vector first and then storing the value little-endian into its
// last four bytes, so the bytes land in the same order on any host.
void PutInt32(TBytes& bytes, int32_t value) {
  bytes.resize(bytes.size() + 4);
  LittleEndian::StoreInt(&bytes[bytes.size() - 4], value);
}

void PutFloat(TBytes& bytes, float value) {
  bytes.resize(bytes.size() + 4);
  LittleEndian::StoreFloat(&bytes[bytes.size() - 4], value);
}

// One call of the dispatcher target's input format (see DispatcherFuzzer.cpp).
class TSequence {
 public:
  // Appends one record: what (1 byte), index (1 signed byte), value (4 bytes little-endian), opt
  // (4-byte float), flags (1 byte), a length byte, then the payload. An empty payload gives a
  // 12-byte record, and a 20-byte payload gives 32 bytes.
  TSequence& Call(uint8_t what, int8_t index = 0, int32_t value = 0, float opt = 0.0f, uint8_t flags = 0,
                  const TBytes& payload = TBytes()) {
    FBytes.push_back(what);
    FBytes.push_back(static_cast<uint8_t>(index));
    PutInt32(FBytes, value);
    PutFloat(FBytes, opt);
    FBytes.push_back(flags);
    // The length has to fit in one byte, so a longer payload is cut to its first 255 bytes. A list
    // of 64 floats (256 bytes) would therefore keep 63 whole floats plus three bytes of the 64th.
    const size_t length = payload.size() < 255 ? payload.size() : 255;
    FBytes.push_back(static_cast<uint8_t>(length));
    FBytes.insert(FBytes.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(length));
    return *this;
  }
  // Sends the text's characters as the payload with flags 2 and adds no terminating zero, so the
  // string's end is given only by the length byte.
  TSequence& Text(uint8_t what, const std::string& text, int8_t index = 0) {
    return Call(what, index, 0, 0.0f, 2, TBytes(text.begin(), text.end()));
  }
  TSequence& Answer(uint8_t what, int8_t index = 0) { return Call(what, index, 0, 0.0f, 1); }
  TSequence& SetParameter(int8_t index, float value) { return Call(192, index, 0, value); }
  TSequence& GetParameter(int8_t index) { return Call(208, index); }
  // The frame count goes in the value field and any input samples go in the payload.
  TSequence& Process(int32_t frames, uint8_t flags = 0, const TBytes& samples = TBytes()) {
    return Call(224, 0, frames, 0.0f, flags, samples);
  }
  TSequence& Accumulate(int32_t frames) { return Call(240, 0, frames); }
  // Opens the instance, then passes the sample rate in the float field and the block size in the
  // value field, and switches mains on with value 1. Every sequence below starts this way.
  TSequence& Start(float rate, int32_t blockSize) {
    return Call(effOpen)
        .Call(effSetSampleRate, 0, 0, rate)
        .Call(effSetBlockSize, 0, blockSize)
        .Call(effMainsChanged, 0, 1);
  }
  const TBytes& Bytes() const { return FBytes; }

 private:
  TBytes FBytes;
};

// Packs each value as four little-endian bytes; the eight values of the first hostile block give
// 32 bytes.
TBytes Floats(std::initializer_list<float> values) {
  TBytes bytes;
  for (float value : values) PutFloat(bytes, value);
  return bytes;
}

// Puts one flags byte in front of a chunk, which is the layout these seeds give the chunk target.
TBytes WithFlags(uint8_t flags, const TBytes& chunk) {
  TBytes bytes{flags};
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return bytes;
}

std::vector<std::pair<std::string, TBytes>> DispatcherSeeds() {
  std::vector<std::pair<std::string, TBytes>> seeds;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();

  TSequence session;
  session.Start(44100.0f, 64).Process(64).SetParameter(0, 0.8f).SetParameter(5, 0.1f).GetParameter(0).Process(64);
  // Asks for the display, label and name of each index from 0 to 17, which is 54 calls in all.
  for (int8_t i = 0; i < 18; ++i)
    session.Answer(effGetParamDisplay, i).Answer(effGetParamLabel, i).Answer(effGetParamName, i);
  session.Call(effSetProgram, 0, 7).Process(32).Answer(effGetProgramName).Answer(effGetChunk, 1)
      .Call(effSetChunk, 1, 0, 0.0f, 3).Process(64).Answer(effGetChunk, 0).Call(effSetChunk, 0, 0, 0.0f, 3)
      .Process(64).Call(effMainsChanged, 0, 0).Call(effClose);
  seeds.emplace_back("host-session", session.Bytes());

  TSequence texts;
  texts.Start(48000.0f, 128)
      .Text(effSetProgramName, "A program name longer than forty characters, and then some")
      .Answer(effGetProgramName)
      .Text(effString2Parameter, "6 dB", 0)
      .Text(effCanDo, "receiveVstTimeInfo")
      .Text(effCanDo, "bypass")
      .Answer(effGetEffectName).Answer(effGetVendorString).Answer(effGetProductString)
      .Answer(effGetProgramNameIndexed, 23).Answer(effGetProgramNameIndexed, 24)
      .Call(effGetVendorVersion).Call(effGetVstVersion).Call(effGetPlugCategory).Call(effGetTailSize)
      .Answer(effEditGetRect).Call(effEditOpen).Call(effEditIdle).Call(effEditClose)
      .Call(effCanBeAutomated, 3).Call(effGetNumProgramCategories).Call(effIdentify);
  seeds.emplace_back("texts-and-queries", texts.Bytes());

  TSequence hostile;
  // Feeds huge values, NaN, infinities, a denormal and negative zero as samples. It also tries
  // parameter indices at both ends of the signed byte (-128, 127), one just past the 18 indices
  // queried above, and a NaN rate, a zero block size and programs -1 and 24.
  hostile.Start(96000.0f, 256)
      .Process(256, 0, Floats({1e30f, -1e30f, nan, inf, -inf, 0.5f, 1e-40f, -0.0f}))
      .Process(100, 8, Floats({0.9f, -0.9f}))
      .Process(77, 16, Floats({0.3f, nan}))
      .Process(13, 32)
      .Process(0)
      .Accumulate(64)
      .SetParameter(3, nan).SetParameter(4, inf).SetParameter(-128, 0.5f).SetParameter(127, 0.5f)
      .GetParameter(-1).GetParameter(18).GetParameter(3)
      .Call(effSetSampleRate, 0, 0, nan).Call(effSetSampleRate, 0, 0, 8000.0f).Process(64)
      .Call(effSetBlockSize, 0, 0).Call(effSetBlockSize, 0, 16).Process(64)
      .Call(effSetBlockSizeAndSampleRate, 0, 32, 192000.0f).Process(32)
      .Call(effSetProgram, 0, -1).Call(effSetProgram, 0, 24).Call(effSetProgram, 0, 23).Process(32)
      .Call(effMainsChanged, 0, 0).Call(effMainsChanged, 0, 1).Process(32);
  seeds.emplace_back("hostile-blocks", hostile.Bytes());

  TSequence chunks;
  chunks.Start(44100.0f, 64)
      .Answer(effGetChunk, 0).Call(effSetChunk, 1, 0, 0.0f, 3)  // a bank as a program: refused
      .Call(effSetChunk, 0, 0, 0.0f, 3).Process(64)
      .Call(effSetChunk, 1, kProgramSize, 0.0f, 2, TBytes(kProgramSize, 0xff)).Process(64)
      .Call(effSetChunk, 1, kProgramSize, 0.0f, 1).Process(64)
      .Call(effSetChunk, 1, kProgramSize, 0.0f, 6)
      .Call(effSetChunk, 1, -1, 0.0f, 1)
      .Call(effCopyProgram, 3).Answer(effGetChunk, 1);
  seeds.emplace_back("chunk-calls", chunks.Bytes());
  return seeds;
}

// Builds a real instance through LinkedEntry after LibraryAttach, so every chunk here is one the
// plug-in itself produced.
std::vector<std::pair<std::string, TBytes>> ChunkSeeds() {
  std::vector<std::pair<std::string, TBytes>> seeds;
  LibraryAttach();
  kestrum::host::HostCallback host;
  const kestrum::host::PluginInstance instance(LinkedEntry, "the plug-in linked in", host);
  for (VstInt32 program : {0, 5, 11, 23}) {
    instance.setProgram(program);
    // Bit 1 is always set, and bits 2 and up hold the next program number modulo 24. Program 5
    // gives 2 | (6 << 2) = 26, and program 23 wraps to 0, which gives 2.
    const uint8_t flags = static_cast<uint8_t>(2 | (((program + 1) % 24) << 2));
    seeds.emplace_back("program-" + std::to_string(program), WithFlags(flags, instance.chunk(ChunkKind::Program)));
  }
  // The loop leaves the instance on program 23, so this copy starts from that program's chunk.
  // Only the model byte is then overwritten.
  TBytes modelChanged = instance.chunk(ChunkKind::Program);
  modelChanged[ChunkLayout::kModelOffset] = 6;
  seeds.emplace_back("program-model-6", WithFlags(0x80 | 2, modelChanged));
  // Reuses the same buffer, so this seed differs from the previous one only in its model byte and
  // flags.
  modelChanged[ChunkLayout::kModelOffset] = 0xee;
  seeds.emplace_back("program-model-out-of-range", WithFlags(2, modelChanged));
  seeds.emplace_back("bank-factory", WithFlags(1 | (3 << 2), instance.chunk(ChunkKind::Bank)));
  TBytes shortBank = instance.chunk(ChunkKind::Bank);
  // Cutting the bank to half its size gives a truncated chunk.
  shortBank.resize(shortBank.size() / 2);
  seeds.emplace_back("bank-half", WithFlags(0x80 | 2 | 1, shortBank));
  return seeds;
}

std::vector<std::pair<std::string, TBytes>> PictureSeeds() {
  // Derives a 24-bit colour from the coordinates by multiplying, XOR-ing and masking, so every
  // picture gets varied, deterministic pixels.
  auto pattern = [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 0x251F37 ^ y * 0x0B5B91) & 0xFFFFFF; };
  std::vector<uint32_t> palette(16);
  // The 16 palette entries are the pattern's colours along row 3.
  for (uint32_t i = 0; i < palette.size(); ++i) palette[i] = pattern(static_cast<int32_t>(i), 3);
  // The 8-bit picture's index x + 5y is masked to 15, so it always falls within the palette; for
  // example x=5, y=3 gives 20 & 15 = 4.
  return {{"bmp24-bottom-up", MakeBmp(7, 5, 24, false, pattern)},
          {"bmp8-top-down", MakeBmp(6, 4, 8, true, [](int32_t x, int32_t y) { return static_cast<uint32_t>(x + 5 * y) & 15; }, palette)},
          {"jpeg-colour", MakeJpeg(16, 16, false, false, pattern)},
          {"jpeg-grey", MakeJpeg(24, 8, true, false, pattern)},
          {"jpeg-colour-progressive", MakeJpeg(16, 8, false, true, pattern)}};
}

}  // namespace

// Takes exactly one argument, the output root, and returns 2 with a usage line otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR (writes DIR/dispatcher, DIR/chunk and DIR/picture)\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  // All three seed sets are built before any directory is created, so a failure while building
  // them, for instance in the plug-in, leaves nothing half written.
  const std::pair<const char*, std::vector<std::pair<std::string, TBytes>>> sets[] = {
      {"dispatcher", DispatcherSeeds()}, {"chunk", ChunkSeeds()}, {"picture", PictureSeeds()}};
  for (const auto& [name, seeds] : sets) {
    const std::string dir = root + "/" + name;
    std::filesystem::create_directories(dir);  // throws, naming the directory and the reason
    // Each seed's name becomes its file name as it stands, without an extension, and a rerun
    // overwrites files of the same name.
    for (const auto& [seedName, bytes] : seeds) kestrum::host::writeFileBytes(dir + "/" + seedName, bytes);
    std::printf("%zu seeds in %s\n", seeds.size(), dir.c_str());
  }
  return 0;
}
