#pragma once

#include <stdexcept>
#include <string>

namespace marlet {

// A configuration problem that stops start-up. Caught at the top of the program, which
// prints the message and exits with a failure status.
class ConfigurationError : public std::runtime_error {
  public:
    explicit ConfigurationError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace marlet
