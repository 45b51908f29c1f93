// A real parameter host for the control tests: parameters spanning 0..1000000 showing their
// integer, whose requests set the value as the plug-in does, and a proxy with sources bound to
// them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/VSTParameterSource.h"
#include "params/VSTParameterHost.h"
#include "tests/support/LambdaParameterHandlers.h"

struct TBoundParams {
  explicit TBoundParams(std::vector<std::string> names) {
    for (const std::string& name : names) {
      TVSTParameter& param = host->Parameters.Add();
      param.SetName(name);
      param.SetMaxValue(1000000);
    }
    laws.TextOf = [](TVSTParameter& p) { return TParamText::From(std::to_string(p.CurValue()).c_str()); };
    host->SetLaws(&laws);
    edits.Request = [](TVSTParameter& param, float value) {
      ++Requests;
      param.SetNormalizedValue(value);
    };
    host->SetEdits(&edits);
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

  inline static int Requests = 0;  // requests to every host made here
  TLambdaLaws laws;
  TLambdaEdits edits;
  std::unique_ptr<TVSTParameterHost> host = std::make_unique<TVSTParameterHost>();
  TVSTParameterHostProxy proxy;
  std::vector<std::unique_ptr<TVSTParameterSource>> sources;
};
