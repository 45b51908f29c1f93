// The Linux plug-in has no editor window yet (it offers hosts none): a form asked for anyway
// is refused with a message, as any window the system cannot make.
#include "common/PluginError.h"
#include "gui/FormBackend.h"

std::unique_ptr<TFormBackend> CreateFormBackend(TForm&, TSysWindow, int32_t, int32_t) {
  throw EPluginError("This build of the plug-in has no editor window.");
}
