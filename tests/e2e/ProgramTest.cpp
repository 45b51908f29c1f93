// Selecting programs, their names, and the chunks that carry them.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

using ProgramTest = PluginTest;

// A fresh opened instance must report program 0.
TEST_F(ProgramTest, StartsAtTheFirstProgram) { EXPECT_EQ(dispatch(effGetProgram), 0); }

TEST_F(ProgramTest, SelectsEveryProgramInRange) {
  // Walks down from the last program, so each selection differs from the one before it.
  for (VstInt32 index = kProgramCount - 1; index >= 0; --index) {
    dispatch(effSetProgram, 0, index);
    EXPECT_EQ(dispatch(effGetProgram), index);
  }
}

TEST_F(ProgramTest, IgnoresProgramsOutOfRange) {
  // Starting from the last program, an ignored request leaves it there, while a reset to 0 would
  // show.
  dispatch(effSetProgram, 0, kProgramCount - 1);
  ASSERT_EQ(dispatch(effGetProgram), kProgramCount - 1);
  // Both ends are covered: one past the last program, a negative index, and a value far out of
  // range.
  for (VstIntPtr index : {VstIntPtr{kProgramCount}, VstIntPtr{-1}, VstIntPtr{1000}}) {
    dispatch(effSetProgram, 0, index);
    EXPECT_EQ(dispatch(effGetProgram), kProgramCount - 1) << "after selecting " << index;
  }
}

TEST_F(ProgramTest, NamesTheCurrentProgram) {
  for (VstInt32 index : {0, kProgramCount - 1}) {
    dispatch(effSetProgram, 0, index);
    const TextReply reply = queryText(plugin(), effGetProgramName);
    EXPECT_EQ(reply.text, programName(index)) << "program " << index;
    // Both must hold: the name ended within the allowed length and nothing was written beyond it.
    EXPECT_TRUE(reply.terminated && reply.tailClean) << "program " << index << " name overran the buffer";
  }
}

TEST_F(ProgramTest, NamesProgramsByIndexInTheOnlyCategory) {
  struct Case {
    VstInt32 index;
    VstIntPtr category;
    VstIntPtr answer;
  };
  // The value argument carries the category; -1 asks for all categories, and the answer is 1 only
  // when a name was written.
  const Case cases[] = {
      {0, -1, 1}, {0, 0, 1}, {kProgramCount - 1, 0, 1},  // all categories, or the first and only one
      {0, 3, 0},                                          // a category that does not exist
      {kProgramCount, -1, 0}, {-1, -1, 0},                // programs that do not exist
  };
  for (const Case& c : cases) {
    const TextReply reply = queryText(plugin(), effGetProgramNameIndexed, c.index, c.category);
    EXPECT_EQ(reply.answer, c.answer) << "program " << c.index << " in category " << c.category;
    EXPECT_TRUE(reply.terminated && reply.tailClean) << "program " << c.index << " name overran the buffer";
    // Names are compared only for successful queries; failed ones must still stay inside the
    // buffer.
    if (c.answer == 1) {
      EXPECT_EQ(reply.text, programName(c.index)) << "program " << c.index;
    }
  }
  // Program 0 was current before the queries and must still be current after them.
  EXPECT_EQ(dispatch(effGetProgram), 0) << "naming a program must not select it";
}

TEST_F(ProgramTest, ListsEveryProgramName) {
  for (VstInt32 index = 0; index < kProgramCount; ++index) {
    EXPECT_EQ(plugin().programName(index), programName(index)) << "program " << index;
  }
}

// Touches every byte of a chunk the effect hands out, so a bad pointer or size shows here.
unsigned checksum(const void* data, VstIntPtr size) {
  unsigned sum = 0;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (VstIntPtr i = 0; i < size; ++i) {
    // Unsigned arithmetic wraps rather than overflowing, so the sum stays defined for any chunk
    // size.
    sum = sum * 31u + bytes[i];
  }
  return sum;
}

TEST_F(ProgramTest, ReportsChunkSizes) {
  struct Case {
    VstInt32 index;  // 0: the bank, 1: the current program
    VstIntPtr size;
  };
  // The index argument picks the chunk: 1 for the current program, 0 for the bank.
  for (const Case& c : {Case{1, kProgramChunkSize}, Case{0, kBankChunkSize}}) {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, c.index, 0, &data);
    EXPECT_EQ(size, c.size) << "chunk " << c.index;
    if (size > 0) {
      ASSERT_NE(data, nullptr) << "chunk " << c.index;
      // volatile keeps the compiler from dropping the read of every byte.
      volatile unsigned sink = checksum(data, size);
      (void)sink;
    }
  }
}

TEST_F(ProgramTest, RejectsAChunkItDidNotWrite) {
  // Program 3 is selected first, so a wrongly accepted chunk that resets the program would show
  // afterwards.
  dispatch(effSetProgram, 0, 3);
  // Sixteen zero bytes, matching neither chunk size.
  std::array<unsigned char, 16> garbage{};
  for (VstInt32 index : {0, 1}) {
    EXPECT_EQ(dispatch(effSetChunk, index, static_cast<VstIntPtr>(garbage.size()), garbage.data()), 0)
        << "chunk " << index;
  }
  EXPECT_EQ(dispatch(effGetProgram), 3);
}

TEST_F(ProgramTest, TakesBackItsOwnChunks) {
  for (VstInt32 index : {1, 0}) {
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, index, 0, &data);
    if (size <= 0 || data == nullptr) {
      GTEST_SKIP() << "the effect hands out no chunks";
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The chunk is copied first, because the buffer belongs to the effect and may be rewritten
    // while it takes the chunk back.
    std::vector<unsigned char> copy(bytes, bytes + size);
    EXPECT_EQ(dispatch(effSetChunk, index, size, copy.data()), 1) << "chunk " << index;
  }
}

}  // namespace
}  // namespace kestrum::suite
