/*
 * Sets up one plug-in instance for a bench case and feeds it blocks from a looped stimulus. On
 * request it flips the case's parameters between their program values and their moved values. The
 * constructor records each toggled parameter after the model and settings are applied, so the
 * program value is the one the case plays with.
 */
#include "kestrum-bench/BenchedEffect.h"

#include "frame/DAEffectX.h"
#include "kestrum-bench/BenchOptions.h"
#include "host/HostError.h"
#include "host/ParameterValue.h"
#include "host/PluginSettings.h"

namespace kestrum::bench {
namespace {

// 6 dB of the Drive law's 72 dB span.
constexpr float kDriveStep = 6.0f / 72.0f;

// The first parameter whose name sameWords matches wins; none throws, which also stops the
// constructor.
VstInt32 findParameter(const host::PluginInstance& plugin, const std::string& name) {
  for (VstInt32 index = 0; index < plugin.effect()->numParams; ++index) {
    if (cli::sameWords(plugin.parameterName(index), name)) {
      return index;
    }
  }
  throw host::HostError("the effect has no parameter '" + name + "' for this case");
}

}  // namespace

BenchedEffect::BenchedEffect(const host::PluginLibrary& library, host::HostCallback& host, double sampleRate,
                             VstInt32 blockSize, const BenchCase& benchCase)
    : plugin_(library, host), blockSize_(blockSize), outLeft_(blockSize), outRight_(blockSize) {
  plugin_.open();
  plugin_.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
  plugin_.dispatch(effSetBlockSize, 0, blockSize);
  if (benchCase.model != nullptr) {
    cli::selectModel(plugin_, cli::modelIndex(benchCase.model));
  }
  for (const ParameterSetting& setting : benchCase.settings) {
    plugin_.setParameter(findParameter(plugin_, setting.parameter), setting.value);
  }
  if (benchCase.driveChanges) {
    Toggled drive;
    drive.index = findParameter(plugin_, "Drive");
    drive.programValue = plugin_.parameter(drive.index);
    // Steps up unless that passes 1, then steps down: 0.95 would become 1.033, so it moves to
    // about 0.867 instead.
    drive.movedValue = drive.programValue + kDriveStep <= 1.0f ? drive.programValue + kDriveStep
                                                                : drive.programValue - kDriveStep;
    toggled_.push_back(drive);
  }
  if (benchCase.switched.parameter != nullptr) {
    Toggled switched;
    switched.index = findParameter(plugin_, benchCase.switched.parameter);
    switched.programValue = plugin_.parameter(switched.index);
    switched.movedValue = benchCase.switched.value;
    toggled_.push_back(switched);
  }
  // Resumed only after every setting is in, so processing starts from the case's values.
  plugin_.dispatch(effMainsChanged, 0, 1);
}

BenchedEffect::~BenchedEffect() {
  if (!plugin_.closed()) {
    plugin_.dispatch(effMainsChanged, 0, 0);
  }
}

std::string BenchedEffect::modelName() const {
  const int model = cli::currentModel(plugin_);
  const auto& names = cli::modelNames();
  // An index outside the names list, such as -1, is shown as its number.
  return model >= 0 && model < static_cast<int>(names.size()) ? names[model] : std::to_string(model);
}

void BenchedEffect::playBlock(const StereoSignal& signal, bool mono) {
  // Wraps before a block would run past the end. A signal of whole blocks, such as 94 blocks of
  // 512 frames, wraps exactly at 48128 and skips no frames.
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

void BenchedEffect::toggleChange() {
  // moved_ starts false, so the first call moves every toggled parameter and the second brings
  // them all back.
  moved_ = !moved_;
  for (const Toggled& toggled : toggled_) {
    plugin_.setParameter(toggled.index, moved_ ? toggled.movedValue : toggled.programValue);
  }
}

}  // namespace kestrum::bench
