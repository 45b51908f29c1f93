// Preset files: the byte layout, round trips and every kind of broken file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/DAEffect.h"
#include "host/HostError.h"
#include "host/PresetFile.h"

namespace kestrum::host {
namespace {

// The plug-in id that the checks in FailureOf expect.
constexpr int32_t kId = CCONST('K', 'R', 'E', 'P');

// A program preset of 18 parameters whose 144-byte chunk holds i*7, wrapped to a byte.
PresetFile Program() {
  PresetFile preset;
  preset.pluginId = kId;
  preset.pluginVersion = 1;
  preset.count = 18;
  preset.programName = "Crisp Air";
  for (int i = 0; i < 144; ++i) preset.chunk.push_back(static_cast<uint8_t>(i * 7));
  return preset;
}

// Decodes, then checks against kId and a chunk of 4625 bytes for a bank or 144 for a program;
// returns "" when both pass, else the HostError text.
std::string FailureOf(const std::vector<uint8_t>& bytes) {
  try {
    const PresetFile preset = decodePreset(bytes, "x.fxp");
    checkPresetFits(preset, kId, preset.isBank ? 4625 : 144, "x.fxp");
  } catch (const HostError& error) {
    return error.what();
  }
  return "";
}

}  // namespace

// A program file is a 60-byte header and then the chunk: magic at 0, the big-endian count of the
// bytes after it at 4, form at 8, id at 16, version at 20, parameter count at 24, a 28-byte name
// at 28 and the chunk size at 56.
TEST(PresetFile, ProgramFileLayoutIsTheStandardOne) {
  const std::vector<uint8_t> bytes = encodePreset(Program());
  ASSERT_EQ(bytes.size(), 60u + 144u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
  // 204 - 8 = 196, which fits in the low byte.
  EXPECT_EQ(bytes[7], 60 + 144 - 8);  // big-endian size of what follows
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FPCh");
  EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "KREP");
  EXPECT_EQ(bytes[23], 1);   // plug-in version
  EXPECT_EQ(bytes[27], 18);  // parameters
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[28])), "Crisp Air");
  EXPECT_EQ(bytes[59], 144);  // chunk size
  // Chunk byte 5 holds 5 * 7 = 35.
  EXPECT_EQ(bytes[60 + 5], 35);

  const PresetFile back = decodePreset(bytes, "x.fxp");
  EXPECT_FALSE(back.isBank);
  EXPECT_EQ(back.programName, "Crisp Air");
  EXPECT_EQ(back.chunk, Program().chunk);
  EXPECT_EQ(back.pluginId, kId);
}

// A bank has a 160-byte header and the 'FBCh' form, and its current program and count survive the
// round trip.
TEST(PresetFile, BankFileRoundTrip) {
  PresetFile bank = Program();
  bank.isBank = true;
  bank.count = 24;
  bank.currentProgram = 5;
  bank.chunk.assign(4625, 0x5A);
  const std::vector<uint8_t> bytes = encodePreset(bank);
  ASSERT_EQ(bytes.size(), 160u + 4625u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FBCh");
  const PresetFile back = decodePreset(bytes, "x.fxb");
  EXPECT_TRUE(back.isBank);
  EXPECT_EQ(back.currentProgram, 5);
  EXPECT_EQ(back.count, 24);
  EXPECT_EQ(back.chunk, bank.chunk);
  EXPECT_EQ(FailureOf(bytes), "");
}

TEST(PresetFile, LongNamesAreCut) {
  PresetFile preset = Program();
  preset.programName = std::string(40, 'N');
  // The 28-byte name field keeps 27 characters and its terminator.
  EXPECT_EQ(decodePreset(encodePreset(preset), "x").programName, std::string(27, 'N'));
}

TEST(PresetFile, BrokenFilesNameTheirFault) {
  const std::vector<uint8_t> good = encodePreset(Program());
  EXPECT_EQ(FailureOf(good), "");

  // Cut at 40 bytes, the header's size field exceeds what the file holds.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 40);
  EXPECT_NE(FailureOf(truncated).find("header gives"), std::string::npos) << FailureOf(truncated);
  // Six bytes are too few to read the size field, and an empty file fails the same way.
  std::vector<uint8_t> tiny(good.begin(), good.begin() + 6);
  EXPECT_NE(FailureOf(tiny).find("truncated"), std::string::npos);
  EXPECT_NE(FailureOf({}).find("truncated"), std::string::npos);

  std::vector<uint8_t> wrongMagic = good;
  wrongMagic[0] = 'X';
  EXPECT_NE(FailureOf(wrongMagic).find("'CcnK'"), std::string::npos);

  std::vector<uint8_t> values = good;
  // 'FxCk' is the form that stores parameter values, which is refused.
  values[8] = 'F', values[9] = 'x', values[10] = 'C', values[11] = 'k';
  EXPECT_NE(FailureOf(values).find("only takes chunks"), std::string::npos);

  std::vector<uint8_t> wrongId = good;
  // Changing the id's last byte makes the file name 'KREX'.
  wrongId[19] = 'X';
  EXPECT_NE(FailureOf(wrongId).find("'KREX', not 'KREP'"), std::string::npos) << FailureOf(wrongId);

  // A consistent file whose chunk has the wrong size for this plug-in.
  PresetFile small = Program();
  // The header agrees with the 143-byte chunk, so only the check against 144 fails.
  small.chunk.resize(143);
  EXPECT_NE(FailureOf(encodePreset(small)).find("143 bytes, the plug-in expects 144"), std::string::npos);

  // Header and chunk sizes that disagree with the file.
  std::vector<uint8_t> longer = good;
  // One extra byte makes the file longer than the header says.
  longer.push_back(0);
  EXPECT_NE(FailureOf(longer).find("header gives"), std::string::npos);
  std::vector<uint8_t> badChunkSize = good;
  // The chunk size field says 140 while 144 bytes follow.
  badChunkSize[59] = 140;
  EXPECT_NE(FailureOf(badChunkSize).find("chunk size says 140"), std::string::npos);
}

}  // namespace kestrum::host
