/*
 * Tests the text helpers that show effect records: codes as hexadecimal and as four quoted
 * characters, flag words as bit names, and tables padded into aligned columns.
 */
#include "host/RecordText.h"

#include <gtest/gtest.h>

namespace kestrum::cli {
namespace {

TEST(RecordTextTest, ShowsCodesAsHexAndCharacters) {
  EXPECT_EQ(hex32(kEffectMagic), "0x56737450");
  EXPECT_EQ(hex32(-1), "0xFFFFFFFF");
  EXPECT_EQ(fourChars(CCONST('K', 'R', 'E', 'P')), "'KREP'");
  // The highest byte is printed first, and bytes that are not shown as plain characters come out
  // as \x escapes.
  EXPECT_EQ(fourChars(0x41000A7F), "'A\\x00\\x0A\\x7F'");
  EXPECT_EQ(fourChars(static_cast<VstInt32>(0xFF5C2041u)), "'\\xFF\\x5C A'");
}

TEST(RecordTextTest, NamesFlagBits) {
  EXPECT_EQ(flagNames(0), "none");
  // Names appear in order from the lowest set bit upwards and are joined with " | ".
  EXPECT_EQ(flagNames(0x39), "HasEditor | CanMono | CanReplacing | ProgramChunks");
  EXPECT_EQ(flagNames(effFlagsIsSynth | effFlagsExtHasBuffer), "IsSynth | ExtHasBuffer");
  // Bits that have no name are gathered into a single eight-digit hex remainder after the names.
  EXPECT_EQ(flagNames(effFlagsCanMono | 0x1040), "CanMono | 0x00001040");
  EXPECT_EQ(flagNames(static_cast<VstInt32>(0x80000000u)), "0x80000000");
}

TEST(RecordTextTest, TablesLineUpTheirColumns) {
  TextTable table({"#", "Name", "Label"});
  table.addRow({"0", "Drive", "dB"});
  table.addRow({"10", "Output trim", ""});
  // Each column is padded to its widest cell plus two spaces, and every line starts with the given
  // prefix. The last row ends at "Output trim" because its empty last cell leaves no trailing
  // spaces.
  EXPECT_EQ(table.render("  "),
            "  #   Name         Label\n"
            "  0   Drive        dB\n"
            "  10  Output trim\n");
}

}  // namespace
}  // namespace kestrum::cli
