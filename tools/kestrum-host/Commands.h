// The commands kestrum-host knows, in the order --help lists them.
#pragma once

#include <vector>

#include "kestrum-host/CommandLine.h"

namespace kestrum::cli {

Command infoCommand();
Command renderCommand();
// A group: preset save, preset show, preset export-factory.
Command presetCommand();

std::vector<Command> allCommands();

}  // namespace kestrum::cli
