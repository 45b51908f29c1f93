// Tests set the engine's settings by name, as the parameter bound to each setting does.
#pragma once

#include <string>

#include "effect/ProcessDriver.h"

inline void SetByName(TProcessDriver& driver, const std::string& name, int32_t index, float value) {
  driver.BindEngineParams({name});
  driver.SetEngineParam(0, index, value);
}
