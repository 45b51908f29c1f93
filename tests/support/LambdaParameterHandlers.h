// Tests give a parameter host its laws and edits as lambdas (an unset one does nothing).
#pragma once

#include <functional>

#include "params/VSTParameterHost.h"

struct TLambdaLaws : TParameterLaws {
  std::function<double(TVSTParameter&)> Real;
  std::function<TParamText(TVSTParameter&)> TextOf;
  std::function<void(TVSTParameter&)> Change;
  double RealValue(TVSTParameter& p) override { return Real ? Real(p) : 0.0; }
  TParamText Text(TVSTParameter& p) override { return TextOf ? TextOf(p) : TParamText(); }
  void Changed(TVSTParameter& p) override {
    if (Change) Change(p);
  }
};

struct TLambdaEdits : TParameterEdits {
  std::function<void(TVSTParameter&, float)> Request;
  void Automate(TVSTParameter& p, float value) override {
    if (Request) Request(p, value);
  }
  void BeginEdit(TVSTParameter&) override {}
  void EndEdit(TVSTParameter&) override {}
};
