// Parameter binding: sources find parameters by name through the proxy and pass on what the
// controls need; any link may go first without leaving a listener behind.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "gui/Form.h"
#include "gui/GraphicKnob.h"
#include "gui/GraphicText.h"
#include "tests/gui/BoundParams.h"

namespace {

using TEvents = std::vector<std::pair<TGraphicNotifyEventType, int32_t>>;

// What a source broadcasts.
struct TSourceLog {
  explicit TSourceLog(TVSTParameterSource& source) : Source(source) {
    source.NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t par1) { Events.push_back({ev, par1}); });
  }
  ~TSourceLog() { Source.NotifyHost().Unregister(this); }
  TEvents Take() { return std::exchange(Events, {}); }
  TVSTParameterSource& Source;
  TEvents Events;
};

}  // namespace

TEST(Binding, NamesAndEventsReachTheControlsAsTheyShould) {
  TBoundParams params({"Drive", "Out Gain"});
  TVSTParameterSource& source = params.Source("drive");
  EXPECT_EQ(source.Param(), &params.Param("Drive"));
  TSourceLog log(source);
  source.SetVSTParamName("DRIVE");  // the same parameter: the text is kept, nothing rebinds
  EXPECT_EQ(source.VSTParamName(), "DRIVE");
  EXPECT_TRUE(log.Take().empty());
  source.SetVSTParamName("Out Gain");
  EXPECT_EQ(source.Param(), &params.Param("Out Gain"));
  EXPECT_EQ(log.Take(), (TEvents{{gneParamSourceChanged, 0}}));

  TVSTParameter& param = params.Param("Out Gain");
  param.SetName("Level");  // followed without a rebind
  EXPECT_EQ(source.VSTParamName(), "Level");
  EXPECT_TRUE(log.Take().empty());

  source.SetLoading(true);
  param.SetCurValue(10);
  param.SetMaxValue(500);
  EXPECT_TRUE(log.Take().empty());
  source.SetLoading(false);
  param.SetCurValue(20);
  param.SetMinValue(5);
  params.host->SetSamplingFrequency(96000);  // no business of the editor
  EXPECT_EQ(log.Take(), (TEvents{{gneParamChanged, 1}, {gneParamRangeChanged, 1}}));
}

TEST(Binding, ClearingTheHostUnbindsEverySourceAndTheSameHostSendsNothing) {
  TBoundParams params({"A", "B"});
  TSourceLog a(params.Source("A")), b(params.Source("B"));
  params.proxy.SetHost(params.host.get());
  EXPECT_TRUE(a.Take().empty());
  params.proxy.SetHost(nullptr);
  EXPECT_EQ(a.Take(), (TEvents{{gneParamSourceChanged, 0}}));
  EXPECT_EQ(b.Take(), (TEvents{{gneParamSourceChanged, 0}}));
  EXPECT_EQ(b.Source.Param(), nullptr);
  EXPECT_EQ(params.Param("B").NotifyHost().Count(), 0);
  params.proxy.SetHost(params.host.get());
  EXPECT_EQ(b.Source.Param(), &params.Param("B"));
  EXPECT_EQ(a.Take(), (TEvents{{gneParamSourceChanged, 0}}));
}

// Each link goes first in turn; what follows must reach no one who is gone (the sanitiser
// build proves it).
TEST(Binding, AnyLinkMayGoFirst) {
  TForm form(nullptr, 100, 100);
  TBoundParams params({"A"});
  TVSTParameter& a = params.Param("A");
  auto proxy = std::make_unique<TVSTParameterHostProxy>();
  proxy->SetHost(params.host.get());
  auto source = std::make_unique<TVSTParameterSource>();
  source->SetProxy(proxy.get());
  source->SetVSTParamName("A");
  auto knob = std::make_unique<TGraphicKnob>(&form);
  TGraphicText text(&form);
  knob->SetParamSrc(source.get());
  text.SetParamSrc(source.get());

  knob.reset();
  EXPECT_EQ(source->NotifyHost().Count(), 1);
  proxy.reset();
  EXPECT_EQ(source->Param(), nullptr);
  EXPECT_EQ(a.NotifyHost().Count(), 0);
  source->SetProxy(&params.proxy);
  EXPECT_EQ(text.Text(), "0");
  source.reset();
  EXPECT_EQ(text.ParamSrc(), nullptr);
  EXPECT_EQ(params.proxy.NotifyHost().Count(), 0);
  a.SetCurValue(7);

  text.SetParamSrc(&params.Source("A"));
  params.host.reset();
  EXPECT_EQ(params.proxy.Host(), nullptr);
  EXPECT_EQ(text.Text(), "Test");
}
