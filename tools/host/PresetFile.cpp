/*
 * Reads and writes preset files that carry an effect's chunk, with every word big-endian. The
 * layout is 'CcnK', the byte count after it, the kind, a format version, the plug-in id and
 * version, and a count. Then comes either a 28-byte program name or the current program plus 124
 * reserved bytes, followed by the chunk size and the chunk. decodePreset walks the bytes with
 * Reader, whose every read checks the bytes left, and it refuses presets of parameter values.
 * checkPresetFits then compares the result with the plug-in.
 */
#include "host/PresetFile.h"

#include <fstream>
#include <iterator>

#include "frame/DAEffect.h"
#include "host/HostError.h"
#include "host/RecordText.h"

namespace kestrum::host {
namespace {

using cli::fourChars;

constexpr int32_t kChunkMagic = CCONST('C', 'c', 'n', 'K');
constexpr int32_t kProgramChunkMagic = CCONST('F', 'P', 'C', 'h');
constexpr int32_t kBankChunkMagic = CCONST('F', 'B', 'C', 'h');
constexpr int32_t kProgramParamsMagic = CCONST('F', 'x', 'C', 'k');
constexpr int32_t kBankParamsMagic = CCONST('F', 'x', 'B', 'k');
constexpr size_t kProgramNameSize = 28;
constexpr size_t kBankFutureSize = 128;
// Header bytes before the chunk size field.
constexpr size_t kProgramHeader = 7 * 4 + kProgramNameSize;  // 56
constexpr size_t kBankHeader = 7 * 4 + kBankFutureSize;      // 156
constexpr int32_t kFormatVersion = 1;
// decodePreset reads the version but never checks it.
constexpr int32_t kBankFormatVersion = 2;  // carries the current program

void putBigEndian(std::vector<uint8_t>& bytes, int32_t value) {
  // Shifting the unsigned value keeps shifts of negative words well-defined; the high byte goes
  // first.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
}

// Reader is a cursor over the file. It holds references to the bytes and the source name, so both
// must outlive it.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& bytes, const std::string& source) : bytes_(bytes), source_(source) {}
  int32_t word(const char* what) {
    need(4, what);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | bytes_[at_++];
    return static_cast<int32_t>(value);
  }
  std::string text(size_t size, const char* what) {
    need(size, what);
    std::string value;
    // This stops at the first NUL but always moves past the whole field: 'Warm' in 28 bytes gives
    // 'Warm' and advances 28.
    for (size_t i = 0; i < size && bytes_[at_ + i] != 0; ++i) value += static_cast<char>(bytes_[at_ + i]);
    at_ += size;
    return value;
  }
  void skip(size_t size, const char* what) {
    need(size, what);
    at_ += size;
  }
  size_t remaining() const { return bytes_.size() - at_; }
  size_t position() const { return at_; }

 private:
  void need(size_t size, const char* what) {
    if (remaining() < size)
      throw HostError(source_ + ": the file is truncated (it ends inside the " + what + ")");
  }
  const std::vector<uint8_t>& bytes_;
  const std::string& source_;
  size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> encodePreset(const PresetFile& preset) {
  std::vector<uint8_t> bytes;
  const size_t header = preset.isBank ? kBankHeader : kProgramHeader;
  putBigEndian(bytes, kChunkMagic);
  // This counts the bytes after the magic and this word. With a 100-byte program chunk, 56 + 4 +
  // 100 - 8 = 152, in a 160-byte file.
  putBigEndian(bytes, static_cast<int32_t>(header + 4 + preset.chunk.size() - 8));
  putBigEndian(bytes, preset.isBank ? kBankChunkMagic : kProgramChunkMagic);
  putBigEndian(bytes, preset.isBank ? kBankFormatVersion : kFormatVersion);
  putBigEndian(bytes, preset.pluginId);
  putBigEndian(bytes, preset.pluginVersion);
  putBigEndian(bytes, preset.count);
  if (preset.isBank) {
    putBigEndian(bytes, preset.currentProgram);
    bytes.insert(bytes.end(), kBankFutureSize - 4, 0);
  } else {
    // At most 27 characters are kept, so the 28-byte field holds at least one NUL.
    std::string name = preset.programName.substr(0, kProgramNameSize - 1);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), kProgramNameSize - name.size(), 0);
  }
  putBigEndian(bytes, static_cast<int32_t>(preset.chunk.size()));
  bytes.insert(bytes.end(), preset.chunk.begin(), preset.chunk.end());
  return bytes;
}

PresetFile decodePreset(const std::vector<uint8_t>& bytes, const std::string& source) {
  Reader in(bytes, source);
  if (in.word("file header") != kChunkMagic) throw HostError(source + ": not a VST preset file (no 'CcnK' header)");
  const int32_t byteSize = in.word("file header");
  // Two words have already been read, so the file has at least 8 bytes and the subtraction cannot
  // wrap. A count that does not match exactly, whether longer or shorter, is refused.
  if (byteSize < 0 || static_cast<size_t>(byteSize) != bytes.size() - 8) {
    // A file cut short is the common case (an interrupted copy or download): say so first.
    const bool cutShort = byteSize > 0 && static_cast<size_t>(byteSize) > bytes.size() - 8;
    throw HostError(source + (cutShort ? ": the file is truncated: " : ": ") + "the header gives " +
                    std::to_string(byteSize) + " bytes after it, but the file has " + std::to_string(bytes.size() - 8));
  }
  PresetFile preset;
  const int32_t kind = in.word("file header");
  // This is checked before the unknown-kind case so these presets get a message of their own.
  if (kind == kProgramParamsMagic || kind == kBankParamsMagic)
    throw HostError(source + ": the preset stores parameter values, but this plug-in only takes chunks ('FPCh'/'FBCh')");
  if (kind != kProgramChunkMagic && kind != kBankChunkMagic)
    throw HostError(source + ": unknown preset kind " + fourChars(kind) + " (expected 'FPCh' or 'FBCh')");
  preset.isBank = kind == kBankChunkMagic;
  in.word("file header");  // format version
  preset.pluginId = in.word("file header");
  preset.pluginVersion = in.word("file header");
  preset.count = in.word("file header");
  if (preset.isBank) {
    preset.currentProgram = in.word("bank header");
    in.skip(kBankFutureSize - 4, "bank header");
  } else {
    preset.programName = in.text(kProgramNameSize, "program name");
  }
  const int32_t chunkSize = in.word("chunk size");
  // The size must match exactly: trailing bytes after the chunk are refused as well as missing
  // ones.
  if (chunkSize < 0 || static_cast<size_t>(chunkSize) != in.remaining())
    throw HostError(source + ": the chunk size says " + std::to_string(chunkSize) + " bytes, but " +
                    std::to_string(in.remaining()) + " follow");
  preset.chunk.assign(bytes.begin() + static_cast<std::ptrdiff_t>(in.position()), bytes.end());
  return preset;
}

// Only the plug-in id and the chunk size are compared; the version and count are not.
void checkPresetFits(const PresetFile& preset, int32_t pluginId, int32_t expectedChunkSize, const std::string& source) {
  if (preset.pluginId != pluginId)
    throw HostError(source + ": the preset is for plug-in " + fourChars(preset.pluginId) + ", not " +
                    fourChars(pluginId));
  if (static_cast<int32_t>(preset.chunk.size()) != expectedChunkSize)
    throw HostError(source + ": the " + (preset.isBank ? "bank" : "program") + " chunk has " +
                    std::to_string(preset.chunk.size()) + " bytes, the plug-in expects " +
                    std::to_string(expectedChunkSize));
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw HostError("cannot open " + path);
  // An empty file gives an empty vector, which decodePreset then reports as truncated.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // trunc replaces an existing file. The stream is checked again after the write so that a failed
  // write is reported.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw HostError("cannot create " + path);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw HostError("cannot write " + path);
}

}  // namespace kestrum::host
