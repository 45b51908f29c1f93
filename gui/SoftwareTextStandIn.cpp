// The unit tests' text engine: the stand-in blocks, whose fixed metrics their layouts check.
#include "gui/SoftwareText.h"

TSoftwareText& SoftwareTextEngine() {
  static TBlockText engine;
  return engine;
}
