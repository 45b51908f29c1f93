// What the editor suites check of the host's side of a gesture: one effect's gesture calls as
// text, "B0 A0 E0" (audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit with the
// parameter index), a run of one parameter's notices written once: a real drag comes in as many
// moves as the system makes of it.
#pragma once

#include <string>
#include <thread>

#include "frame/DAEffectX.h"
#include "host/HostCallback.h"

namespace kestrum::suite {

inline std::string GestureText(const host::HostCallback& host, const AEffect* effect) {
  std::string text, last;
  for (const host::HostCall& call : host.gestures(effect)) {
    const char kind = call.opcode == audioMasterBeginEdit ? 'B' : call.opcode == audioMasterEndEdit ? 'E' : 'A';
    const std::string token = kind + std::to_string(call.index);
    if (kind == 'A' && token == last) continue;
    text += (text.empty() ? "" : " ") + token;
    last = token;
  }
  return text;
}

// How many of the effect's gesture calls (automate, begin, end) came on another thread than the
// host's UI thread: a host's toolkit, its undo and touch state are that thread's alone.
inline int EditReportsOffThread(const host::HostCallback& host, const AEffect* effect, std::thread::id uiThread) {
  int off = 0;
  for (const host::HostCall& call : host.gestures(effect)) off += call.thread != uiThread;
  return off;
}

}  // namespace kestrum::suite
