// The one error class of the plug-in: an exception that carries a message text.
#pragma once

#include <stdexcept>
#include <string>

class EPluginError : public std::runtime_error {
 public:
  explicit EPluginError(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Inside a catch handler: what the exception being handled says (our own message, the standard
// library's such as std::bad_alloc, or that nothing is known), for the message a host entry shows.
inline std::string HandledErrorText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}
