/*
 * Formats effect-record fields as text: a number as eight hex digits, a four-byte code as quoted
 * characters, a flag word as names joined by " | ", and labelled lines and aligned tables for
 * printed summaries. flagNames falls back to hex32 for bits it has no name for. TextTable keeps
 * its rows, headings first, and measures column widths only in render, so rows may be added freely
 * and may differ in length.
 */
#include "host/RecordText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace kestrum::cli {

std::string hex32(VstInt32 value) {
  char text[16];
  // The value goes through uint32_t first, so a negative code prints its two's-complement bits: -1
  // gives "0xFFFFFFFF", ten characters, which fits the 16-byte buffer with its terminator.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(value)));
  return text;
}

std::string fourChars(VstInt32 code) {
  const auto bits = static_cast<uint32_t>(code);
  std::string text = "'";
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<unsigned char>((bits >> shift) & 0xFFu);
    // A backslash is escaped as well, so every backslash in the result begins a \xNN escape and
    // can't be read as a literal character.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text + "'";
}

std::string flagNames(VstInt32 flags) {
  static const std::pair<VstInt32, const char*> kNames[] = {
      {effFlagsHasEditor, "HasEditor"},         {effFlagsHasClip, "HasClip"},
      {effFlagsHasVu, "HasVu"},                 {effFlagsCanMono, "CanMono"},
      {effFlagsCanReplacing, "CanReplacing"},   {effFlagsProgramChunks, "ProgramChunks"},
      {effFlagsIsSynth, "IsSynth"},             {effFlagsNoSoundInStop, "NoSoundInStop"},
      {effFlagsExtIsAsync, "ExtIsAsync"},       {effFlagsExtHasBuffer, "ExtHasBuffer"},
  };
  std::string text;
  // Each named bit is cleared from rest once printed, so what remains afterwards is only the
  // unnamed bits, which print together as one hex value after the names.
  auto rest = static_cast<uint32_t>(flags);
  for (const auto& [bit, name] : kNames) {
    if ((rest & static_cast<uint32_t>(bit)) != 0) {
      text += (text.empty() ? "" : " | ") + std::string(name);
      rest &= ~static_cast<uint32_t>(bit);
    }
  }
  if (rest != 0) {
    text += (text.empty() ? "" : " | ") + hex32(static_cast<VstInt32>(rest));
  }
  return text.empty() ? "none" : text;
}

std::string labelledLine(const std::string& label, const std::string& text) {
  constexpr std::size_t kLabelWidth = 10;
  // Labels shorter than 10 characters are padded to column 10, and longer ones get a single space,
  // so the text never touches the label: "Session" (7 characters) gets 3 spaces.
  return label + std::string(label.size() < kLabelWidth ? kLabelWidth - label.size() : 1, ' ') + text + "\n";
}

TextTable::TextTable(std::vector<std::string> headings) { rows_.push_back(std::move(headings)); }

void TextTable::addRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

// Widths grow to the longest row, and a short row only widens the columns it has.
std::string TextTable::render(const std::string& indent) const {
  std::vector<std::size_t> widths;
  for (const auto& row : rows_) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  std::string text;
  for (const auto& row : rows_) {
    std::string line = indent;
    for (std::size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      if (column + 1 < row.size()) {
        // Each cell except a row's last is padded to its column's width plus two spaces; e.g. with
        // widths 4 and 9, "ab" gets 4 spaces after it.
        line += std::string(widths[column] - row[column].size() + 2, ' ');
      }
    }
    // An empty last cell, such as an empty note, would otherwise leave the previous column's
    // padding at the end of the line.
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace kestrum::cli
