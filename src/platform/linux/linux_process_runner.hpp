#pragma once

#include <memory>

#include "platform/process_runner.hpp"

namespace tamsel::platform::linux_desktop {

// Starts programs with posix_spawn: standard input and output on /dev/null,
// standard error captured, the process's environment passed on.
std::unique_ptr<ProcessRunner> make_linux_process_runner();

}  // namespace tamsel::platform::linux_desktop
