/*
 * Builds the format-neutral plug-in on a data module it takes over, reaching parameters through
 * its parameter host and audio through its processor. Parameter calls are checked against the
 * host's list before they are forwarded, and Process picks a processing routine by channel counts.
 * Changes from the editor or a program load come back through Automate, which sets each value and
 * reports it, inside a gesture when the change runs on the thread that RunEditorLoad marked.
 */
#include "core/PluginCore.h"

#include <cmath>

#include "common/PluginError.h"
#include "params/VSTDataModule.h"

namespace {

template <typename T>
T& Require(T* part, const char* missing) {
  if (!part) throw EPluginError(missing);
  return *part;
}

TVSTDataModule& RequireDataModule(const std::unique_ptr<TVSTDataModule>& dataModule) {
  return Require(dataModule.get(), "no data module was given to the effect");
}

}  // namespace

// FDataModule is initialised first from the caller's pointer, and the later Require calls read it,
// so a throw in construction still releases the module once through the member.
TPluginCore::TPluginCore(std::unique_ptr<TVSTDataModule>& dataModule, TCoreReports& reports)
    : FDataModule(std::move(dataModule)),
      FParamHost(Require(RequireDataModule(FDataModule).ParamHost(), "the data module has no parameter host")),
      FProcessor(Require(FDataModule->EffectProcessor(), "the data module has no processing component")),
      FReports(reports) {
  FParamHost.SetEdits(this);
  // Reset and Exchange run inside RunEditorLoad so that each change they make reaches the host as
  // a gesture; Copy does not.
  FParamHost.OnReset = [this] { RunEditorLoad([this] { FPrograms->ResetProgram(); }); };
  FParamHost.OnCopy = [this] { FPrograms->CopyToSpare(); };
  FParamHost.OnExchange = [this] { RunEditorLoad([this] { FPrograms->ExchangeWithSpare(); }); };
  FProcessor.SetVSTParamHost(&FParamHost);
  FPrograms = std::make_unique<TProgramStore>(FParamHost);
}

TPluginCore::~TPluginCore() {
  // A gesture the window left open (closed mid-drag) still ends while the host is listening.
  FParamHost.EndOpenEdits();
  FPrograms.reset();
  // The edit sink and the button callbacks are cleared so that the parameter host, which outlives
  // this object's body, no longer calls into it.
  FParamHost.SetEdits(nullptr);
  FParamHost.OnReset = nullptr;
  FParamHost.OnCopy = nullptr;
  FParamHost.OnExchange = nullptr;
}

float TPluginCore::Parameter(int32_t index) const {
  return IsParameter(index) ? FParamHost.Parameters[index].NormalizedValue() : 0.0f;
}

void TPluginCore::SetParameter(int32_t index, float normalized) {
  if (!IsParameter(index)) return;
  // A NaN fails the >= test and becomes 0, so 1.5 turns into 1.0 and -0.2 into 0.
  if (!(normalized >= 0.0f)) normalized = 0.0f;
  if (normalized > 1.0f) normalized = 1.0f;
  FParamHost.Parameters[index].SetNormalizedValue(normalized);
}

std::string TPluginCore::ParameterName(int32_t index) const {
  return IsParameter(index) ? FParamHost.Parameters[index].Name() : std::string();
}

std::string TPluginCore::ParameterLabel(int32_t index) const {
  return IsParameter(index) ? FParamHost.Parameters[index].DisplayLabel() : std::string();
}

TParamText TPluginCore::ParameterText(int32_t index) const {
  return IsParameter(index) ? FParamHost.Parameters[index].StrValue() : TParamText();
}

void TPluginCore::Automate(TVSTParameter& param, float value) {
  // Any thread other than the one inside an editor load, a host's load running at the same time
  // included, only sets the value and reports it.
  if (FEditorLoadThread.load() != std::this_thread::get_id()) {
    SetParameter(param.Index(), value);
    FReports.Changed(param.Index(), value);
    return;
  }
  // Joins a gesture the user still has open on the parameter (a wheel burst) rather than
  // beginning a second one.
  TVSTEditGesture gesture;
  gesture.Begin(param);
  SetParameter(param.Index(), value);
  FReports.Changed(param.Index(), value);
}

void TPluginCore::RunEditorLoad(const std::function<void()>& load) {
  // The scope restores the previous thread id on exit, even when load throws, so nested loads
  // unwind to the outer marking.
  struct TScope {
    std::atomic<std::thread::id>& Thread;
    const std::thread::id Previous;
    ~TScope() { Thread.store(Previous); }
  } scope{FEditorLoadThread, FEditorLoadThread.exchange(std::this_thread::get_id())};
  load();
}

void TPluginCore::SetSampleRate(double rate) {
  // Rounded in double and kept within int32_t: a rate beyond that has no integer value.
  double hz = std::nearbyint(rate);
  if (!(hz >= 0.0)) hz = 0.0;
  if (hz > INT32_MAX) hz = INT32_MAX;
  FParamHost.SetSamplingFrequency(static_cast<int32_t>(hz));
}

void TPluginCore::SetBlockSize(int32_t frames) { FParamHost.SetBlockSize(frames); }
void TPluginCore::Suspend() { FProcessor.DoClear(); }
int32_t TPluginCore::Latency() { return FProcessor.GetDelay(); }
intptr_t TPluginCore::VendorCall(int32_t index, intptr_t value) { return FProcessor.DoVendorCall(index, value); }

void TPluginCore::EditorClosing(void* window) {
  if (FProcessor.OnEditorClosed) FProcessor.OnEditorClosed(window);
}

void TPluginCore::Process(float* const* inputs, float* const* outputs, int32_t frames, bool replacing) {
  // A host passing no buffers gets nothing done; an empty block still goes through, so pending
  // settings are taken.
  if (!inputs || !outputs || frames < 0) return;
  // The channel counts come from the parameter host, and any null pointer below them drops the
  // block unprocessed.
  const int32_t inCount = InputCount();
  const int32_t outCount = OutputCount();
  TVSTEffectOnProcessRecord record;
  for (int32_t i = 0; i < inCount; ++i) {
    if (!inputs[i]) return;
    record.Inputs[i] = inputs[i];
  }
  for (int32_t i = 0; i < outCount; ++i) {
    if (!outputs[i]) return;
    record.Outputs[i] = outputs[i];
  }
  record.SampleFrames = frames;
  record.Replacing = replacing ? -1 : 0;

  // 1 to 1 takes the mono path and 1 to 2 the S2Sm path. 2 to 2 takes the stereo path only for
  // distinct inputs, and one buffer passed twice goes to S2Sm. Any other channel layout processes
  // nothing.
  if (inCount == 1 && outCount == 1)
    FProcessor.DoProcessM2M(&record);
  else if (inCount == 1 && outCount == 2)
    FProcessor.DoProcessS2Sm(&record);
  else if (inCount == 2 && outCount == 2 && record.Inputs[0] != record.Inputs[1])
    FProcessor.DoProcessS2S(&record);
  else if (inCount == 2 && outCount == 2)
    FProcessor.DoProcessS2Sm(&record);
}
