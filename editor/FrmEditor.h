// TFormEditor: the plug-in's editor window, a borderless child of the host's window filled by
// one canvas with the skin's background, the knobs with their readouts, the model selector,
// the program buttons, the version label and the hidden information panel, laid out from
// EditorLayout's table and bound to the parameters by name through one host proxy.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/EditorWindow.h"
#include "effect/EffDataModule.h"
#include "editor/EditorLayout.h"
#include "gui/Form.h"
#include "gui/GraphicButton.h"
#include "gui/GraphicCanvas.h"
#include "gui/GraphicElement.h"
#include "gui/GraphicImage.h"
#include "gui/VSTParameterSource.h"

class TFormEditor : public TForm, public TEditorWindow {
 public:
  static constexpr const char* kCaption = "Kestrum Ardentwerker VST";
  // Posted to show the chunk's model in the selector (WM_USER + 0x1001 on the wire).
  static constexpr uint32_t kModelSyncMessage = 0x1001;

  // Built from the layout, unbound (no parameter host yet). Raises EPluginError when the
  // window cannot be made or a skin picture cannot be decoded.
  TFormEditor(TSysWindow parent, TEffectDataModule& skin);
  // Unbinds every control from the parameters first, so no parameter event reaches a control
  // that is going; then the controls, their sources and the canvas go.
  ~TFormEditor() override;

  // TEditorForm
  void PlaceAndShow(int left, int top, int width, int height) override;
  void Invalidate() override;
  void Idle() override { TForm::Idle(); }
  // TEditorWindow
  void SetParamHost(TVSTParameterHost* host) override;
  void SetModelWord(const std::atomic<int32_t>* word) override { FModelWord = word; }
  void PostModelSync() override;

  // The controls by their layout names, for the window's own wiring and for tests; null for
  // an unknown name.
  TControl* Control(const std::string& name) const;
  TGraphicCanvas& Canvas() const { return *FCanvas; }
  TGraphicButton& ModelSelector() const { return *FModelSelector; }
  TGraphicImage& InfoPanel() const { return *FInfoPanel; }

 private:
  void Build(TEffectDataModule& skin);
  std::unique_ptr<TGraphicElement> MakeControl(const EditorLayout::TRow& row, TEffectDataModule& skin);
  TVSTParameterSource* SourceFor(const char* param);
  void ProgramAction(EditorLayout::TProgramAction action);
  void ShowInfoPanel();
  void OnFormMessage(uint32_t message);
  // Window's thread: the selector shows the chunk's model.
  void ShowModel();

  TVSTParameterHostProxy FHostProxy;
  // One source per parameter shown, shared by its knob and readout.
  std::vector<std::unique_ptr<TVSTParameterSource>> FSources;
  std::unique_ptr<TGraphicCanvas> FCanvas;
  // Every skinned control in creation order, with its layout name.
  std::vector<std::pair<std::string, std::unique_ptr<TGraphicElement>>> FControls;
  TGraphicButton* FModelSelector = nullptr;
  TGraphicImage* FInfoPanel = nullptr;
  TGraphicContainer* FInfoPicture = nullptr;
  const std::atomic<int32_t>* FModelWord = nullptr;
  std::atomic<bool> FModelSyncWanted{false};  // a model-sync message could not be posted
};
