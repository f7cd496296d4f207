#pragma once

#include <stdexcept>
#include <string>

#include "host/qz_host/run/exit_codes.h"

// A failure that ends qz-host with one line on standard error and the exit
// status it carries.
class HostError : public std::runtime_error {
public:
    HostError(ExitCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

private:
    ExitCode code_;
};
