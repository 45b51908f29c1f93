#include "kestrum-host/Commands.h"

namespace kestrum::cli {

std::vector<Command> allCommands() { return {infoCommand(), renderCommand()}; }

}  // namespace kestrum::cli
