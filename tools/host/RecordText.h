// Text for the fields of an effect record, as kestrum-host prints them.
#pragma once

#include <string>
#include <vector>

#include "frame/DAEffect.h"

namespace kestrum::cli {

// "0x56737450"
std::string hex32(VstInt32 value);
// The four characters of a code, first one from the most significant byte: 'VstP'.
// Bytes outside printable ASCII show as \xNN.
std::string fourChars(VstInt32 code);
// "HasEditor | CanMono | CanReplacing"; bits without a name show as a hex remainder; "none" for 0.
std::string flagNames(VstInt32 flags);

// A summary line as the commands print them: the label padded to a column, then the text.
// "Program   0 'Default'\n"
std::string labelledLine(const std::string& label, const std::string& text);

// Columns padded to their widest cell, two spaces apart; the last column is not padded.
class TextTable {
 public:
  explicit TextTable(std::vector<std::string> headings);
  void addRow(std::vector<std::string> cells);
  std::string render(const std::string& indent) const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace kestrum::cli
