// make_reference_renders <plugin> <directory> <origin>: renders every reference case through the
// plug-in and writes <directory>/<case>.raw and <directory>/index.txt. The stored renders define
// the sound a build must keep: make them again only when the sound changes on purpose, and say
// why in the commit. <origin> (for example the commit built) goes into the index.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "generators/ReferenceRenders.h"
#include "host/HostError.h"
#include "host/PluginLibrary.h"

using namespace kestrum;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <plugin> <directory> <origin>\n", argc > 0 ? argv[0] : "make_reference_renders");
    return 2;
  }
  const std::string directory = argv[2];
  try {
    const host::PluginLibrary library(argv[1]);
    std::ofstream index(directory + "/index.txt", std::ios::trunc);
    index << "Reference renders: float32 little-endian, no header; mono input gives one output channel\n"
             "(the two outputs are identical), stereo input two, interleaved. Made by\n"
             "make_reference_renders (tools/generators) from " << argv[3] << ".\n"
             "Input: per channel two partials (left 110 + 2750 Hz, right 165 + 4100 Hz) and a faint noise,\n"
             "rising from about -20 to -1 dBFS; noise floor seeded with "
          << reference::kNoiseSeed << "; blocks of 512, 37, 256, 1, 300 frames in turn\n"
             "(cut where a parameter changes); no tail. The suite reference_render_tests compares a build\n"
             "against them. Made again only when the sound changes on purpose (say why in the commit):\n"
             "make_reference_renders <plugin> tests/data/reference-renders \"<origin>\".\n\n"
             "file | program | rate | input | frames | output peak | automation\n";
    for (const reference::ReferenceCase& item : reference::referenceCases()) {
      const std::vector<float> output = reference::render(library, item);
      reference::writeRaw(reference::rawPath(directory, item), output);
      float peak = 0.0f;
      for (const float sample : output) peak = std::max(peak, std::fabs(sample));
      index << item.file << ".raw | " << item.program << " | " << item.sampleRate << " | "
            << (item.inputChannels == 1 ? "mono" : "stereo") << " | " << reference::inputFramesOf(item) << " | "
            << peak << " | " << reference::automationText(item) << "\n";
      std::printf("%-28s %zu samples, peak %.4f\n", item.file, output.size(), peak);
    }
    if (!index) throw host::HostError("cannot write " + directory + "/index.txt");
  } catch (const host::HostError& error) {
    std::fprintf(stderr, "make_reference_renders: %s\n", error.what());
    return 1;
  }
  return 0;
}
