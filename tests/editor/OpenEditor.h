// An effect made as the entry makes it, with its editor opened through the record on the
// headless back end, for the editor's native tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "editor/FrmEditor.h"
#include "effect/EffDataModule.h"
#include "effect/EffParams.h"
#include "frame/VSTWrapper.h"
#include "tests/support/FormHeadless.h"
#include "tests/support/TestHost.h"

class OpenEditorTest : public ::testing::Test {
 protected:
  // Makes the effect; the window is opened by OpenEditor, so a test may set the effect up first.
  void SetUp() override {
    std::unique_ptr<TVSTDataModule> dataModule = std::make_unique<TEffParameters>();
    params = static_cast<TEffParameters*>(dataModule.get());
    TVSTEffect* processor = dataModule->EffectProcessor();
    processor->HasEditor = true;  // the native build offers none; the window itself is the same
    auto create = processor->OnCreateEditor;
    processor->OnCreateEditor = [this, create](TSysWindow parent) {
      std::unique_ptr<TEditorForm> form = create(parent);
      window = dynamic_cast<TFormEditor*>(form.get());
      return form;
    };
    effect = new TVSTEffectBase(TTestHost::Callback, dataModule);
    record = effect->getAeffect();
  }
  void TearDown() override {
    if (record) Dispatch(effClose);
  }
  void OpenEditor() {
    ASSERT_EQ(Dispatch(effEditOpen), 1);
    ASSERT_NE(window, nullptr);
  }
  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, void* ptr = nullptr, float opt = 0.0f, VstIntPtr value = 0) {
    return record->dispatcher(record, opcode, index, value, ptr, opt);
  }
  TFormHeadless& Screen() { return TFormHeadless::Of(*window); }
  TVSTParameter& Param(const char* name) { return *params->ParamHost()->Parameters.ParamByName(name); }

  TEffectDataModule skin;
  TTestHost host;
  TEffParameters* params = nullptr;
  TFormEditor* window = nullptr;
  TVSTEffectBase* effect = nullptr;
  AEffect* record = nullptr;
};
