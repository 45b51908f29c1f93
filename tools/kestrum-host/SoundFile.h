// Sound files through libsndfile: any format it reads, and the formats it writes chosen by the
// file's extension.
#pragma once

#include <sndfile.h>

#include <string>

#include "kestrum-host/Signal.h"

namespace kestrum::cli {

// How samples are stored in a written file.
enum class SampleFormat { Pcm16, Pcm24, Float32 };

// "16", "24" or "32" (float); throws UsageError for anything else.
SampleFormat sampleFormatFromBits(const std::string& bits);
std::string describe(SampleFormat format);

// The libsndfile format for a file name: the major format whose extension libsndfile lists
// ("wav", "aiff", "w64", "caf", ...; also "aif"), with the given samples. Throws HostError
// for an unknown extension or a format that cannot hold those samples.
int writeFormatFor(const std::string& path, SampleFormat format);

// A sound file opened for reading; mono or stereo only.
class SoundFileReader : public SignalSource {
 public:
  // Throws HostError naming the file: unreadable, not a sound file, or more than two channels.
  explicit SoundFileReader(const std::string& path);
  ~SoundFileReader() override;
  SoundFileReader(const SoundFileReader&) = delete;
  SoundFileReader& operator=(const SoundFileReader&) = delete;

  int channels() const override { return info_.channels; }
  double sampleRate() const override { return info_.samplerate; }
  long long frames() const override { return info_.frames; }
  long long read(float* interleaved, long long count) override;

  // "WAV, 16-bit PCM": what libsndfile calls the file's format.
  std::string formatName() const;

 private:
  std::string path_;
  SF_INFO info_{};
  SNDFILE* file_ = nullptr;
};

// A stereo sound file being written; closed (and its header completed) when destroyed.
class SoundFileWriter : public SignalSink {
 public:
  // Throws HostError naming the file.
  SoundFileWriter(const std::string& path, int sampleRate, SampleFormat format);
  ~SoundFileWriter() override;
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  void write(const float* interleaved, long long frames) override;
  // "WAV, 32-bit float".
  std::string formatName() const;

 private:
  std::string path_;
  SF_INFO info_{};
  SNDFILE* file_ = nullptr;
};

}  // namespace kestrum::cli
