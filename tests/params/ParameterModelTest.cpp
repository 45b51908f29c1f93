// The parameter model: setter rules, notifications, names, ranges and the host settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "effect/EffParams.h"
#include "common/PluginError.h"
#include "params/VSTParameterHost.h"
#include "tests/support/LambdaParameterHandlers.h"

namespace {

// Records every notification a hub sends.
struct TNotifyLog {
  // Each pair is the event type and its par1, in the order the hub sent them.
  std::vector<std::pair<TGraphicNotifyEventType, int32_t>> Events;
  void Listen(TGraphicNotifyHost& hub) {
    // The log's own address is the registration key, the same key the tests pass to Unregister
    // before the log goes out of scope.
    hub.Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t par1) { Events.push_back({ev, par1}); });
  }
  int Count(TGraphicNotifyEventType ev) const {
    int n = 0;
    for (const auto& e : Events) n += e.first == ev;
    return n;
  }
};

// Each test gets a fresh data module, so values changed by one test never reach another.
class ParameterModelTest : public ::testing::Test {
 protected:
  TVSTParameter& Param(const char* name) { return *host->Parameters.ParamByName(name); }
  TEffParameters dataModule;
  // Initialised after dataModule because members are built in declaration order, so ParamHost is
  // called on a constructed module.
  TVSTParameterHost* host = dataModule.ParamHost();
};

}  // namespace

TEST_F(ParameterModelTest, DeclaredParametersShowTheirDefaults) {
  ASSERT_EQ(host->Parameters.Count(), 18);
  const char* names[] = {"Drive",     "Out Gain",  "EQ 1 Freq", "EQ 1 Gain", "EQ 1 Q",   "EQ 2 Freq",
                         "EQ 2 Gain", "EQ 2 Q",    "EQ 3 Freq", "EQ 3 Gain", "EQ 3 Q",   "EQ 4 Freq",
                         "EQ 4 Gain", "EQ 4 Q",    "FR Freq",   "FR Gain",   "FR Q",     "Dry Gain"};
  // Indices follow the declared order, and every parameter starts at its default under the shared
  // ceiling of 1000000.
  for (int i = 0; i < 18; ++i) {
    EXPECT_EQ(host->Parameters[i].Name(), names[i]);
    EXPECT_EQ(host->Parameters[i].Index(), i);
    EXPECT_EQ(host->Parameters[i].CurValue(), host->Parameters[i].DefValue());
    EXPECT_EQ(host->Parameters[i].MaxValue(), 1000000);
    EXPECT_TRUE(host->Parameters[i].ChangeEventsEnabled());  // activated by the processing side
  }
  EXPECT_EQ(Param("EQ 3 Q").Tag, 2);
  EXPECT_EQ(Param("EQ 4 Freq").Tag, 3);
  EXPECT_EQ(Param("FR Q").MinValue(), 1);
  // The text keeps two decimals, so FR Q at its minimum of 1, a real value of 0.000025, reads
  // 0.00.
  EXPECT_EQ(Param("FR Q").StrValue().str(), "0.00");
  EXPECT_DOUBLE_EQ(Param("FR Q").RealValue(), 0.000025);
  EXPECT_EQ(Param("EQ 1 Q").StrValue().str(), "5.00");  // wide law
  EXPECT_EQ(Param("EQ 2 Q").StrValue().str(), "1.00");
  EXPECT_EQ(Param("Dry Gain").StrValue().str(), "Off");
  EXPECT_EQ(Param("FR Freq").DisplayLabel(), "Hz");
  EXPECT_EQ(host->UniqueId, "KREP");
  EXPECT_EQ(host->ProgramCount(), 25);
  EXPECT_EQ(host->ChunkParameterCount, 20);
  EXPECT_EQ(host->EditorWidth, 530);
  EXPECT_EQ(host->EditorHeight, 340);
}

TEST_F(ParameterModelTest, HostValuesAreClampedToTheRange) {
  TVSTParameter& drive = Param("Drive");
  // With range 0..1000000, 0.5 maps to 500000 and reads back as exactly 0.5; Drive shows that
  // value as real 0.
  drive.SetNormalizedValue(0.5f);
  EXPECT_EQ(drive.CurValue(), 500000);
  EXPECT_EQ(drive.NormalizedValue(), 0.5f);
  EXPECT_EQ(drive.RealValue(), 0.0);
  EXPECT_EQ(drive.StrValue().str(), "0.00");
  // Out-of-range host values clamp: above 1 and infinity go to the maximum, NaN and negatives to
  // 0.
  drive.SetNormalizedValue(1.5f);
  EXPECT_EQ(drive.CurValue(), 1000000);
  drive.SetNormalizedValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(drive.CurValue(), 0);
  drive.SetNormalizedValue(std::numeric_limits<float>::infinity());
  EXPECT_EQ(drive.CurValue(), 1000000);
  drive.SetNormalizedValue(-0.1f);
  EXPECT_EQ(drive.CurValue(), 0);

  TVSTParameter& q = Param("EQ 2 Q");
  // EQ 2 Q's range starts at 1, so a negative host value lands on 1 and reads back as normalised
  // 0; SetCurValue clamps to the same range.
  q.SetNormalizedValue(-0.1f);
  EXPECT_EQ(q.CurValue(), 1);
  EXPECT_EQ(q.NormalizedValue(), 0.0f);
  q.SetCurValue(5000000);
  EXPECT_EQ(q.CurValue(), 1000000);
  q.SetCurValue(-7);
  EXPECT_EQ(q.CurValue(), 1);
}

TEST_F(ParameterModelTest, UnchangedValuesFireNothing) {
  TVSTParameter& drive = Param("Drive");
  TNotifyLog log;
  log.Listen(drive.NotifyHost());

  // Neither setter fires when the clamped result equals the held value; Drive starts at 500000,
  // which 0.5 maps to.
  drive.SetCurValue(drive.CurValue());
  drive.SetNormalizedValue(0.5f);  // the value it holds
  EXPECT_TRUE(log.Events.empty());

  drive.SetCurValue(123);
  ASSERT_EQ(log.Events.size(), 1u);
  // A real change fires exactly one gneParamChanged, with par1 0, Drive's index.
  EXPECT_EQ(log.Events[0].first, gneParamChanged);
  EXPECT_EQ(log.Events[0].second, 0);
  drive.NotifyHost().Unregister(&log);
}

TEST_F(ParameterModelTest, ChangeEventsWaitForActivation) {
  // A bare host: Add names parameters param1, param2 by position, and change events stay off until
  // ActivateParameters.
  TVSTParameterHost standalone;
  TVSTParameter& a = standalone.Parameters.Add();
  TVSTParameter& b = standalone.Parameters.Add();
  EXPECT_EQ(a.Name(), "param1");
  EXPECT_EQ(b.Name(), "param2");
  a.SetMaxValue(10);
  b.SetMaxValue(10);
  std::vector<std::string> fired;
  TLambdaLaws laws;
  laws.Change = [&](TVSTParameter& p) { fired.push_back(p.Name() + "=" + std::to_string(p.CurValue())); };
  standalone.SetLaws(&laws);
  // Before activation a change reaches no law; activation then reports every parameter once, in
  // index order, with its current value, and later changes report as they happen.
  a.SetCurValue(3);
  EXPECT_TRUE(fired.empty());
  standalone.ActivateParameters();
  EXPECT_EQ(fired, (std::vector<std::string>{"param1=3", "param2=0"}));
  b.SetCurValue(4);
  EXPECT_EQ(fired.back(), "param2=4");
}

TEST_F(ParameterModelTest, DuplicateNamesAreRefusedWithoutRegardToCase) {
  TVSTParameter& outGain = Param("Out Gain");
  try {
    // Names are compared without case, so 'drive' collides with Drive, and the refused rename
    // keeps the old name.
    outGain.SetName("drive");
    FAIL() << "a duplicate name was accepted";
  } catch (const EPluginError& error) {
    EXPECT_EQ(error.Message(), "Duplicate parameter name 'drive' in TVSTParameters");
  }
  EXPECT_EQ(outGain.Name(), "Out Gain");

  TVSTParameter& drive = Param("Drive");
  TNotifyLog log;
  log.Listen(drive.NotifyHost());
  // Changing only the case of its own name is stored but fires no gneParamNameChanged; a new name
  // fires one.
  drive.SetName("DRIVE");
  EXPECT_EQ(drive.Name(), "DRIVE");
  EXPECT_EQ(log.Count(gneParamNameChanged), 0);
  drive.SetName("Heat");
  EXPECT_EQ(log.Count(gneParamNameChanged), 1);
  // Lookup by name ignores case too; an unknown name gives nullptr.
  EXPECT_EQ(host->Parameters.IndexOfName("heat"), 0);
  EXPECT_EQ(host->Parameters.ParamByName("nothing"), nullptr);
  drive.NotifyHost().Unregister(&log);
}

TEST_F(ParameterModelTest, RangeChangesPullTheValuesAlong) {
  TVSTParameter& gain = Param("EQ 2 Gain");
  TNotifyLog log;
  log.Listen(gain.NotifyHost());
  // A minimum above the maximum is stored as the maximum, pulling current and default value up to
  // it, so the range is empty and the normalised value is 0.
  gain.SetMinValue(2000000);  // above MaxValue: MaxValue is stored
  EXPECT_EQ(gain.MinValue(), 1000000);
  EXPECT_EQ(gain.CurValue(), 1000000);
  EXPECT_EQ(gain.DefValue(), 1000000);
  EXPECT_EQ(gain.NormalizedValue(), 0.0f);  // an empty range
  EXPECT_EQ(log.Count(gneParamRangeChanged), 1);
  // 6 is EQ 2 Gain's position in the declared order.
  EXPECT_EQ(log.Events.front().second, 6);  // par1 is the index

  gain.SetMinValue(0);
  // The mirror case: a maximum below the minimum is stored as the minimum, the current value
  // follows, and SetDefValue clamps 99 to 0.
  gain.SetMaxValue(-5);  // below MinValue: MinValue is stored
  EXPECT_EQ(gain.MaxValue(), 0);
  EXPECT_EQ(gain.CurValue(), 0);
  gain.SetDefValue(99);
  EXPECT_EQ(gain.DefValue(), 0);
  gain.NotifyHost().Unregister(&log);
}

TEST_F(ParameterModelTest, HostSettingsAreClamped) {
  TVSTParameterHost settings;
  // 0 input channels rises to 1, 9 output channels falls to 7, and 1 program rises to 2.
  settings.SetInChannelCount(0);
  settings.SetOutChannelCount(9);
  settings.SetProgramCount(1);
  EXPECT_EQ(settings.InChannelCount(), 1);
  EXPECT_EQ(settings.OutChannelCount(), 7);
  EXPECT_EQ(settings.ProgramCount(), 2);
}

TEST_F(ParameterModelTest, RequestsGoToThePlugInOnlyForRealChanges) {
  std::vector<std::pair<std::string, float>> requests;
  TLambdaEdits edits;
  edits.Request = [&](TVSTParameter& p, float v) { requests.push_back({p.Name(), v}); };
  host->SetEdits(&edits);
  TVSTParameter& q = Param("EQ 3 Q");  // range 1..1000000, at 200000
  // A request reaches the edits handler only if the clamped value differs from the current one;
  // -50 clamps to 1, the range minimum, sent as normalised 0.
  q.RequestValue(200000);
  q.RequestValue(q.CurValue());
  EXPECT_TRUE(requests.empty());
  q.RequestValue(-50);  // clamps to 1
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].second, 0.0f);
  EXPECT_EQ(q.CurValue(), 200000);  // the handler, not the request, changes the value

  // Normalised requests follow the same rule: the current normalised value sends nothing, 2.0
  // clamps to 1 and NaN to 0.
  q.RequestNormalizedValue(q.NormalizedValue());
  q.RequestNormalizedValue(2.0f);
  q.RequestNormalizedValue(std::nanf(""));
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].second, 1.0f);
  EXPECT_EQ(requests[2].second, 0.0f);

  host->SetEdits(nullptr);
  q.RequestValue(5);  // nobody to ask: dropped
  EXPECT_EQ(requests.size(), 3u);
}

TEST(ParameterRoundTrip, EveryIntegerSurvivesTheHostValue) {
  // The host value is a float: every integer of the widest ranges must come back unchanged.
  for (int32_t minValue : {0, 1}) {
    // Two parameters share a range; each integer set on one, passed through its float normalised
    // value into the other, must land back on that integer, for ranges starting at 0 and at 1.
    TVSTParameterHost host;
    TVSTParameter& param = host.Parameters.Add();
    param.SetMaxValue(1000000);
    param.SetMinValue(minValue);
    TVSTParameter& probe = host.Parameters.Add();
    probe.SetMaxValue(1000000);
    probe.SetMinValue(minValue);
    int32_t failures = 0;
    // Only the misses are counted, so one assertion covers every value of the range.
    for (int32_t c = minValue; c <= 1000000; ++c) {
      param.SetCurValue(c);
      probe.SetNormalizedValue(param.NormalizedValue());
      failures += probe.CurValue() != c;
    }
    EXPECT_EQ(failures, 0) << "range " << minValue << "..1000000";
  }
}

TEST(ParameterHostNotifications, RateAndBlockSizeChangesReachTheProcessingComponent) {
  auto host = std::make_unique<TVSTParameterHost>();
  TVSTEffect processor;
  int rates = 0, sizes = 0, creates = 0;
  processor.OnNewSamplingFrequency = [&](void*) { ++rates; };
  processor.OnNewBlockSize = [&](void*) { ++sizes; };
  processor.OnCreate = [&](void*) { ++creates; };
  // Binding a host does not fire OnCreate; Loaded does, once.
  processor.SetVSTParamHost(host.get());
  EXPECT_EQ(creates, 0);  // waits for Loaded
  processor.Loaded();
  EXPECT_EQ(creates, 1);

  // 44100 and 1024 reach neither handler; of the later calls 48000 and the first 512 each fire
  // once, while the repeated 512 fires nothing.
  host->SetSamplingFrequency(44100);
  host->SetBlockSize(1024);
  EXPECT_EQ(rates + sizes, 0);
  host->SetSamplingFrequency(48000);
  host->SetBlockSize(512);
  host->SetBlockSize(512);
  EXPECT_EQ(rates, 1);
  EXPECT_EQ(sizes, 1);

  // Once the host is gone nothing fires, but the latency can still be asked.
  processor.OnDelayGet = [] { return 7; };
  // Destroying the host unbinds the processor; afterwards clear and editor requests call no
  // handler, while GetDelay still asks OnDelayGet.
  host.reset();
  EXPECT_EQ(processor.VSTParamHost(), nullptr);
  int other = 0;
  processor.OnClear = [&](void*) { ++other; };
  processor.OnCreateEditor = [&](TSysWindow) -> std::unique_ptr<TEditorForm> {
    ++other;
    return nullptr;
  };
  processor.DoClear();
  EXPECT_EQ(processor.DoCreateEditor(nullptr), nullptr);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(processor.GetDelay(), 7);
}

TEST(ParameterHostNotifications, RebindingRebuildsTheProcessingState) {
  std::vector<std::string> events;  // outlives the processor, whose end fires OnDestroy
  TVSTParameterHost first, second;
  TVSTEffect processor;
  processor.OnCreate = [&](void*) { events.push_back("create"); };
  processor.OnDestroy = [&](void*) { events.push_back("destroy"); };
  processor.SetVSTParamHost(&first);
  processor.Loaded();
  // Rebinding the same host changes nothing; a different host destroys the processing state and
  // creates it again, moving the registration from first's hub to second's.
  processor.SetVSTParamHost(&first);
  processor.SetVSTParamHost(&second);
  EXPECT_EQ(events, (std::vector<std::string>{"create", "destroy", "create"}));
  EXPECT_EQ(first.NotifyHost().Count(), 0);
  EXPECT_EQ(second.NotifyHost().Count(), 1);
  processor.SetVSTParamHost(nullptr);
  EXPECT_EQ(second.NotifyHost().Count(), 0);
}
