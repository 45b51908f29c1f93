// The editor window as the data module sees it: a window to place and show (the frame's side),
// bound to the plug-in's parameters, showing the model the chunk names, and reporting the
// user's model choice and compare-slot clicks. The editor folder builds it
// (CreateEditorWindow); the data module only wires it, so it holds no window code.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "common/EditorForm.h"
#include "params/VSTParameterHost.h"

class TEditorWindow : public TEditorForm {
 public:
  // Binds every control to the plug-in's parameters: each shows its parameter from then on.
  virtual void SetParamHost(TVSTParameterHost* host) = 0;
  // The chunk's model word, which the model selector shows; not owned.
  virtual void SetModelWord(const std::atomic<int32_t>* word) = 0;
  // Any thread: asks the window to show the model word's model. The window shows it on its
  // own thread, without reporting it back as the user's choice.
  virtual void PostModelSync() = 0;

  // The user picked a model in the selector (window's thread).
  std::function<void(int32_t model)> OnModelChanged;
  // The "Xchg", "Copy" and "Reset" buttons (window's thread).
  std::function<void()> OnExchange;
  std::function<void()> OnCopy;
  std::function<void()> OnReset;
};

// Builds the window, laid out and unbound, as a child of parent. Raises EPluginError when it
// cannot be made (no usable parent, no skin, the system refusing a window). Defined by the
// editor folder.
std::unique_ptr<TEditorWindow> CreateEditorWindow(TSysWindow parent);
