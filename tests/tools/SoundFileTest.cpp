// Sound files: formats by extension, round trips in every sample format render writes, and
// the inputs render refuses.
#include "kestrum-host/SoundFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/HostError.h"

namespace kestrum::cli {
namespace {

using host::HostError;

// A file in the working directory, removed when the test is done with it.
class ScratchFile {
 public:
  // Removes any file of that name left behind by an earlier run before the test uses the path.
  explicit ScratchFile(std::string name) : path_("sound-file-test-" + std::move(name)) { std::remove(path_.c_str()); }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes a file straight through libsndfile, any channel count.
void writeRaw(const std::string& path, int channels, const std::vector<float>& interleaved) {
  SF_INFO info{};
  info.samplerate = 22050;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // ASSERT in a void helper returns only from writeRaw, not from the calling test.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // The frame count is the number of samples divided by the number of channels.
  sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()) / channels);
  sf_close(file);
}

std::vector<float> readAll(SoundFileReader& reader) {
  // The buffer has 16 spare samples, and the read asks for 8 more frames than the file holds. This
  // checks that reading stops at the file's end. The result is then trimmed to the frames actually
  // returned.
  std::vector<float> samples(static_cast<std::size_t>(reader.frames() * reader.channels()) + 16);
  const long long frames = reader.read(samples.data(), reader.frames() + 8);
  samples.resize(static_cast<std::size_t>(frames * reader.channels()));
  return samples;
}

TEST(SoundFileTest, PicksTheFormatFromTheExtension) {
  // The extension is matched in any case, and only the last path component counts, whether it is
  // separated by '/' or '\'.
  EXPECT_EQ(writeFormatFor("out.wav", SampleFormat::Float32), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_EQ(writeFormatFor("dir.d/OUT.WAV", SampleFormat::Pcm16), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(writeFormatFor("out.aiff", SampleFormat::Pcm24), SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
  EXPECT_EQ(writeFormatFor("out.aif", SampleFormat::Pcm24), SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
  EXPECT_EQ(writeFormatFor("C:\\music\\out.w64", SampleFormat::Float32), SF_FORMAT_W64 | SF_FORMAT_FLOAT);
  // "dir.wav/out" has no extension in its file name, and "out.wav.txt" ends in an unknown
  // extension.
  for (const char* unknown : {"out", "out.", "out.xyz", "dir.wav/out", "out.wav.txt"}) {
    EXPECT_THROW(writeFormatFor(unknown, SampleFormat::Float32), HostError) << unknown;
  }
  // VOC holds 8- and 16-bit PCM only.
  EXPECT_THROW(writeFormatFor("out.voc", SampleFormat::Float32), HostError);
}

TEST(SoundFileTest, RoundTripsEverySampleFormat) {
  // Four stereo frames, including negative zero, full-scale -1 and a value close to +1.
  const std::vector<float> written{0.0f, -0.0f, 0.5f, -0.5f, 0.25f, -1.0f, 0.999f, 0.123456f};
  const struct {
    SampleFormat format;
    double tolerance;
  } formats[] = {{SampleFormat::Pcm16, 1.0 / 32768}, {SampleFormat::Pcm24, 1.0 / 8388608},
                 {SampleFormat::Float32, 0.0}};
  for (const auto& each : formats) {
    ScratchFile file("round-trip.wav");
    {
      SoundFileWriter writer(file.path(), 48000, each.format);
      // The second argument counts frames, so two writes of 2 frames each give the 4 frames
      // checked below.
      writer.write(written.data(), 2);
      writer.write(written.data() + 4, 2);
    }
    SoundFileReader reader(file.path());
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_EQ(reader.sampleRate(), 48000.0);
    EXPECT_EQ(reader.frames(), 4);
    const std::vector<float> read = readAll(reader);
    ASSERT_EQ(read.size(), written.size()) << describe(each.format);
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_NEAR(read[i], written[i], each.tolerance) << describe(each.format) << ", sample " << i;
    }
  }
}

TEST(SoundFileTest, IntegerSamplesClipInsteadOfWrapping) {
  ScratchFile file("clip.wav");
  // One stereo frame beyond full scale must read back just inside +1 and -1, not wrapped to the
  // opposite sign.
  const std::vector<float> overs{1.5f, -1.5f};
  {
    SoundFileWriter writer(file.path(), 44100, SampleFormat::Pcm16);
    writer.write(overs.data(), 1);
  }
  SoundFileReader reader(file.path());
  const std::vector<float> read = readAll(reader);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_GT(read[0], 0.99f);
  EXPECT_LT(read[1], -0.99f);
}

TEST(SoundFileTest, ReadsMonoAndRefusesMoreThanTwoChannels) {
  ScratchFile mono("mono.wav");
  writeRaw(mono.path(), 1, {0.5f, -0.25f, 0.0f});
  SoundFileReader reader(mono.path());
  EXPECT_EQ(reader.channels(), 1);
  EXPECT_EQ(reader.frames(), 3);
  // The format name of a 16-bit PCM file must mention 16.
  EXPECT_NE(reader.formatName().find("16"), std::string::npos) << reader.formatName();
  const std::vector<float> read = readAll(reader);
  ASSERT_EQ(read.size(), 3u);
  // 0.5 and -0.25 are exact in 16-bit PCM, so they come back without rounding error.
  EXPECT_FLOAT_EQ(read[0], 0.5f);
  EXPECT_FLOAT_EQ(read[1], -0.25f);

  ScratchFile surround("surround.wav");
  // 30 samples over three channels make 10 frames.
  writeRaw(surround.path(), 3, std::vector<float>(30, 0.1f));
  // The error message must name the channel count, so the exception is caught here rather than
  // only checked for its type.
  try {
    SoundFileReader refused(surround.path());
    FAIL() << "read a three-channel file";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("3 channels"), std::string::npos) << error.what();
  }

  ScratchFile text("not-sound.wav");
  std::FILE* junk = std::fopen(text.path().c_str(), "wb");
  ASSERT_NE(junk, nullptr);
  std::fputs("this is not a sound file at all", junk);
  std::fclose(junk);
  // A file with a .wav name but no sound data, and a file that does not exist, are both refused
  // with HostError.
  EXPECT_THROW(SoundFileReader notSound(text.path()), HostError);
  EXPECT_THROW(SoundFileReader missing("sound-file-test-missing.wav"), HostError);
}

}  // namespace
}  // namespace kestrum::cli
