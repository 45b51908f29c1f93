// The fuzz targets' form back end (they build the core in and never have a display): a form
// asked for is refused with a message, as any window the system cannot make. The plug-in
// takes the X11 back end.
#include "common/PluginError.h"
#include "gui/Platform.h"

std::unique_ptr<TPlatformView> CreatePlatformView(TForm&, TSysWindow, int32_t, int32_t) {
  throw EPluginError("This build of the plug-in has no editor window.");
}
