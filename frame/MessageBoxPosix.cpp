/*
 * Writes each message as one prefixed line on standard error, flushed at once.
 */
#include <cstdio>

#include "frame/MessageBox.h"

void ShowPluginMessage(const std::string& text) {
  std::fprintf(stderr, "Kestrum Ardentwerker: %s\n", text.c_str());
  std::fflush(stderr);
}
