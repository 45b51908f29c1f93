// A real parameter host for the control tests: parameters spanning 0..1000000 whose
// OnAutomate sets the value, as the plug-in object does, and a proxy with sources bound to them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/VSTParameterSource.h"
#include "params/VSTParameterHost.h"

struct TBoundParams {
  explicit TBoundParams(std::vector<std::string> names) {
    for (const std::string& name : names) {
      TVSTParameter& param = host->Parameters.Add();
      param.SetName(name);
      param.SetMaxValue(1000000);
      param.SetOnGetStrValue([](TVSTParameter& p) { return TParamText::From(std::to_string(p.CurValue()).c_str()); });
    }
    host->OnAutomate = [](TVSTParameter& param, float value) {
      ++Requests;
      param.SetNormalizedValue(value);
    };
    proxy.SetHost(host.get());
  }
  TVSTParameter& Param(const std::string& name) { return *host->Parameters.ParamByName(name); }
  // A source on the proxy named name (it binds at once when the name matches).
  TVSTParameterSource& Source(const std::string& name) {
    sources.push_back(std::make_unique<TVSTParameterSource>());
    sources.back()->SetProxy(&proxy);
    sources.back()->SetVSTParamName(name);
    return *sources.back();
  }

  inline static int Requests = 0;  // OnAutomate calls of every host made here
  std::unique_ptr<TVSTParameterHost> host = std::make_unique<TVSTParameterHost>();
  TVSTParameterHostProxy proxy;
  std::vector<std::unique_ptr<TVSTParameterSource>> sources;
};
