#include "kestrum-bench/BenchedEffect.h"

#include "frame/DAEffectX.h"
#include "kestrum-bench/BenchOptions.h"
#include "host/ParameterValue.h"
#include "host/PluginSettings.h"

namespace kestrum::bench {
namespace {

// 6 dB of the Drive law's 72 dB span.
constexpr float kDriveStep = 6.0f / 72.0f;

VstInt32 findParameter(const host::PluginInstance& plugin, const std::string& name) {
  for (VstInt32 index = 0; index < plugin.effect()->numParams; ++index) {
    if (cli::sameWords(plugin.parameterName(index), name)) {
      return index;
    }
  }
  return -1;
}

}  // namespace

BenchedEffect::BenchedEffect(const host::PluginLibrary& library, host::HostCallback& host, double sampleRate,
                             VstInt32 blockSize, const char* model)
    : plugin_(library, host), blockSize_(blockSize), outLeft_(blockSize), outRight_(blockSize) {
  plugin_.open();
  plugin_.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
  plugin_.dispatch(effSetBlockSize, 0, blockSize);
  if (model != nullptr) {
    cli::selectModel(plugin_, cli::modelIndex(model));
  }
  plugin_.dispatch(effMainsChanged, 0, 1);
  driveIndex_ = findParameter(plugin_, "Drive");
  if (driveIndex_ >= 0) {
    programDrive_ = plugin_.parameter(driveIndex_);
  }
}

BenchedEffect::~BenchedEffect() {
  if (!plugin_.closed()) {
    plugin_.dispatch(effMainsChanged, 0, 0);
  }
}

std::string BenchedEffect::modelName() const {
  const int model = cli::currentModel(plugin_);
  const auto& names = cli::modelNames();
  return model >= 0 && model < static_cast<int>(names.size()) ? names[model] : std::to_string(model);
}

void BenchedEffect::playBlock(const StereoSignal& signal, bool mono) {
  if (position_ + blockSize_ > signal.frames()) {
    position_ = 0;
  }
  // The signal's own buffers, as a host hands over its track buffers; the effect must not write them.
  auto* left = const_cast<float*>(signal.left.data() + position_);
  auto* right = mono ? left : const_cast<float*>(signal.right.data() + position_);
  float* inputs[] = {left, right};
  float* outputs[] = {outLeft_.data(), outRight_.data()};
  plugin_.processReplacing(inputs, outputs, blockSize_);
  position_ += blockSize_;
}

void BenchedEffect::toggleDrive() {
  if (driveIndex_ < 0) {
    return;
  }
  driveMoved_ = !driveMoved_;
  const float moved = programDrive_ + kDriveStep <= 1.0f ? programDrive_ + kDriveStep : programDrive_ - kDriveStep;
  plugin_.setParameter(driveIndex_, driveMoved_ ? moved : programDrive_);
}

}  // namespace kestrum::bench
