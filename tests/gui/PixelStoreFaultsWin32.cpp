// TLinearBitmap's Windows half as the shipped library has it, compiled into the unit tests with
// the three calls that make a pixel store diverted through TPixelStoreFaults. The unit tests
// link this instead of the core's copy (every symbol it defines is defined here first).
#include <windows.h>

#include "common/PluginError.h"
#include "gui/BitmapCanvas.h"
#include "gui/GdiCanvas.h"
#include "gui/LinearBitmap.h"
#include "tests/gui/PixelStoreFaults.h"

std::atomic<TPixelStoreFaults::TStep> TPixelStoreFaults::FailNext{TPixelStoreFaults::TStep::None};

namespace {

// The step that fails in the creation this thread is making: taken when it asks for its device
// context, the first call of every creation.
thread_local TPixelStoreFaults::TStep failing = TPixelStoreFaults::TStep::None;

bool Refused(TPixelStoreFaults::TStep step) {
  if (step == TPixelStoreFaults::TStep::Context) failing = TPixelStoreFaults::FailNext.exchange(TPixelStoreFaults::TStep::None);
  return failing == step;
}

}  // namespace

#define CreateCompatibleDC(dc) (Refused(TPixelStoreFaults::TStep::Context) ? nullptr : CreateCompatibleDC(dc))
#define CreateDIBSection(dc, info, usage, bits, section, offset) \
  (Refused(TPixelStoreFaults::TStep::Section) ? nullptr : CreateDIBSection(dc, info, usage, bits, section, offset))
#define SelectObject(dc, object) (Refused(TPixelStoreFaults::TStep::Select) ? nullptr : SelectObject(dc, object))

#include "gui/LinearBitmapWin32.cpp"
