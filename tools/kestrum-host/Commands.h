// The commands kestrum-host knows, in the order --help lists them.
#pragma once

#include <vector>

#include "host/CommandLine.h"

namespace kestrum::cli {

Command infoCommand();
Command renderCommand();
// A group: preset save, preset show, preset export-factory.
Command presetCommand();
Command editorCommand();

inline std::vector<Command> allCommands() {
  return {infoCommand(), renderCommand(), presetCommand(), editorCommand()};
}

}  // namespace kestrum::cli
