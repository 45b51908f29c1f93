// On Windows a running timer is a periodic multimedia timer; its calls arrive on winmm's timer
// thread.
#include <windows.h>
#include <mmsystem.h>

#include "common/PluginError.h"
#include "common/StackAlign.h"
#include "gui/SystemObjectCount.h"
#include "gui/VCLTimer.h"

namespace {

// winmm's thread arrives with whatever stack alignment it has.
KESTRUM_REALIGN_STACK void CALLBACK TimeProc(UINT timerId, UINT, DWORD_PTR gate, DWORD_PTR, DWORD_PTR) {
  TVCLTimer::Tick(*reinterpret_cast<TVCLTimer::TGate*>(gate), timerId);
}

}  // namespace

uintptr_t TVCLTimer::StartSystemTimer(uint32_t interval, const std::shared_ptr<TGate>& gate) {
  // The gate is handed over as a plain pointer. TIME_KILL_SYNCHRONOUS makes timeKillEvent,
  // called off the timer thread, return only when no call of the timer runs or can start, and
  // the timer keeps its gate until then; a call on the timer thread keeps the gate itself.
  const MMRESULT id = timeSetEvent(interval, interval, TimeProc, reinterpret_cast<DWORD_PTR>(gate.get()),
                                   TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
  if (id == 0) throw EPluginError("timeSetEvent () returned error in VCLTimer");
  TSystemObjectCount::Made(TSystemObjectKind::Timer);
  return id;
}

void TVCLTimer::StopSystemTimer(uintptr_t timerId) {
  if (timeKillEvent(static_cast<UINT>(timerId)) == TIMERR_NOERROR) TSystemObjectCount::Deleted(TSystemObjectKind::Timer);
}
