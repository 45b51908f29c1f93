// The one error class of the plug-in: an exception that carries a message text.
#pragma once

#include <stdexcept>
#include <string>

class EPluginError : public std::runtime_error {
 public:
  explicit EPluginError(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};
