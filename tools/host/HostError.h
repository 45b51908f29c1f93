// The one exception type the host library throws: its message is meant for a person.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrum::host {

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kestrum::host
