/*
 * Connects rendering to libsndfile. sampleFormatFromBits and writeFormatFor turn --bits and the
 * output file's extension into a libsndfile format, found by searching the major formats
 * libsndfile lists and then confirmed with sf_format_check. SoundFileReader and SoundFileWriter
 * wrap a SNDFILE handle as a SignalSource and a SignalSink. The reader accepts only mono or stereo
 * files; the writer is always stereo, with integer clipping turned on. Failures throw HostError
 * naming the file.
 */
#include "kestrum-host/SoundFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "host/CommandLine.h"
#include "host/HostError.h"

namespace kestrum::cli {
namespace {

using host::HostError;

// Any rate will do for asking whether a major format takes a sample format.
constexpr int kProbeRate = 44100;

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string extensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory, so "takes.v1/drum" has no extension.
  // "Loop.WAV" gives "wav".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return {};
  }
  return lowerCase(path.substr(dot + 1));
}

int subtypeOf(SampleFormat format) {
  switch (format) {
    case SampleFormat::Pcm16:
      return SF_FORMAT_PCM_16;
    case SampleFormat::Pcm24:
      return SF_FORMAT_PCM_24;
    case SampleFormat::Float32:
      // Float32 leaves the switch and gets the float subtype below.
      break;
  }
  return SF_FORMAT_FLOAT;
}

// The major formats libsndfile can write here, in its own order (WAV before the other "wav"s).
std::vector<SF_FORMAT_INFO> majorFormats() {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  std::vector<SF_FORMAT_INFO> formats;
  // Formats libsndfile fails to describe are skipped, not reported.
  for (int index = 0; index < count; ++index) {
    SF_FORMAT_INFO info{};
    info.format = index;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0) {
      formats.push_back(info);
    }
  }
  return formats;
}

std::string knownExtensions(const std::vector<SF_FORMAT_INFO>& formats) {
  std::string list;
  for (const SF_FORMAT_INFO& info : formats) {
    const std::string extension = info.extension != nullptr ? info.extension : "";
    // Several major formats can share an extension, so each appears once. The search includes the
    // surrounding dot and trailing space so that only a whole entry matches. The last line drops
    // the final space.
    if (list.find("." + extension + " ") == std::string::npos && !extension.empty()) {
      list += "." + extension + " ";
    }
  }
  return list.empty() ? list : list.substr(0, list.size() - 1);
}

// "WAV (Microsoft), 32 bit float"
std::string formatName(int format) {
  std::string name;
  // The major type is named first, then the subtype. A part libsndfile cannot name is written as
  // "format" followed by its number.
  for (const int part : {format & SF_FORMAT_TYPEMASK, format & SF_FORMAT_SUBMASK}) {
    SF_FORMAT_INFO info{};
    info.format = part;
    const bool known = sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr;
    name += (name.empty() ? "" : ", ") + (known ? std::string(info.name) : "format " + std::to_string(part));
  }
  return name;
}

}  // namespace

SampleFormat sampleFormatFromBits(const std::string& bits) {
  if (bits == "16") {
    return SampleFormat::Pcm16;
  }
  if (bits == "24") {
    return SampleFormat::Pcm24;
  }
  if (bits == "32") {
    return SampleFormat::Float32;
  }
  throw UsageError("--bits takes 16, 24 (PCM) or 32 (float), not '" + bits + "'");
}

std::string describe(SampleFormat format) {
  switch (format) {
    case SampleFormat::Pcm16:
      return "16-bit PCM";
    case SampleFormat::Pcm24:
      return "24-bit PCM";
    case SampleFormat::Float32:
      break;
  }
  return "32-bit float";
}

int writeFormatFor(const std::string& path, SampleFormat format) {
  std::string extension = extensionOf(path);
  // Matching below is exact against libsndfile's listed extensions, so ".aif" is looked up as
  // "aiff".
  if (extension == "aif") {
    extension = "aiff";
  }
  const std::vector<SF_FORMAT_INFO> formats = majorFormats();
  // The first match in libsndfile's order wins when an extension is shared.
  const auto major = std::find_if(formats.begin(), formats.end(), [&](const SF_FORMAT_INFO& info) {
    return info.extension != nullptr && extension == info.extension;
  });
  if (extension.empty() || major == formats.end()) {
    throw HostError("cannot tell which sound file format '" + path +
                    "' should be from its extension; known here: " + knownExtensions(formats));
  }
  const int chosen = major->format | subtypeOf(format);
  // A stereo probe at any rate tests the format and subtype pair before a file is created, so the
  // error can point at --bits.
  SF_INFO probe{};
  probe.samplerate = kProbeRate;
  probe.channels = kOutputChannels;
  probe.format = chosen;
  if (!sf_format_check(&probe)) {
    throw HostError("a " + std::string(major->name) + " file cannot hold " + describe(format) +
                    " stereo samples ('" + path + "'); try another --bits");
  }
  return chosen;
}

SoundFileReader::SoundFileReader(const std::string& path) : path_(path) {
  // In read mode sf_open fills info_ with the file's rate, channels, frames and format. The
  // null-handle sf_strerror reports why the open failed.
  file_ = sf_open(path.c_str(), SFM_READ, &info_);
  if (file_ == nullptr) {
    throw HostError("cannot read sound file '" + path + "': " + sf_strerror(nullptr));
  }
  if (info_.channels > 2) {
    // The count is kept for the message and the file is closed here, because a constructor that
    // throws gets no destructor call.
    const int channels = info_.channels;
    sf_close(file_);
    file_ = nullptr;
    throw HostError("'" + path + "' has " + std::to_string(channels) +
                    " channels; render takes mono or stereo sound files only");
  }
}

SoundFileReader::~SoundFileReader() {
  if (file_ != nullptr) {
    sf_close(file_);
  }
}

long long SoundFileReader::read(float* interleaved, long long count) {
  const sf_count_t got = sf_readf_float(file_, interleaved, count);
  // A short read without a libsndfile error is the end of the file. A negative result or an error
  // throws.
  if (got < 0 || (got < count && sf_error(file_) != SF_ERR_NO_ERROR)) {
    throw HostError("cannot read '" + path_ + "': " + sf_strerror(file_));
  }
  return got;
}

std::string SoundFileReader::formatName() const { return cli::formatName(info_.format); }

SoundFileWriter::SoundFileWriter(const std::string& path, int sampleRate, SampleFormat format) : path_(path) {
  info_.samplerate = sampleRate;
  info_.channels = kOutputChannels;
  // An unusable extension or sample format throws before sf_open, so no file is created.
  info_.format = writeFormatFor(path, format);
  file_ = sf_open(path.c_str(), SFM_WRITE, &info_);
  if (file_ == nullptr) {
    throw HostError("cannot write sound file '" + path + "': " + sf_strerror(nullptr));
  }
  // Integer samples clip at full scale instead of wrapping round to the other side.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

SoundFileWriter::~SoundFileWriter() { sf_close(file_); }

void SoundFileWriter::write(const float* interleaved, long long frames) {
  // Any short write throws.
  if (sf_writef_float(file_, interleaved, frames) != frames) {
    throw HostError("cannot write '" + path_ + "': " + sf_strerror(file_));
  }
}

std::string SoundFileWriter::formatName() const { return cli::formatName(info_.format); }

}  // namespace kestrum::cli
