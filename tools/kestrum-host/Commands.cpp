/*
 * Builds the command list from the info, render and preset commands, in that order.
 */
#include "kestrum-host/Commands.h"

namespace kestrum::cli {

std::vector<Command> allCommands() { return {infoCommand(), renderCommand(), presetCommand()}; }

}  // namespace kestrum::cli
