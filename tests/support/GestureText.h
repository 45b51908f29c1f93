// What the editor suites check of the host's side of a gesture: one effect's gesture calls as
// text, "B0 A0 E0" (audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit with the
// parameter index), a run of one parameter's notices written once: a real drag comes in as many
// moves as the system makes of it.
#pragma once

#include <string>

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

}  // namespace kestrum::suite
