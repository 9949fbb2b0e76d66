#pragma once

#include <string>
#include <vector>

namespace tamsel::testing {

// Installs (once per process) a log sink that keeps "[LEVEL] message" records,
// and clears what it kept so far.
void start_log_capture();
std::vector<std::string> captured_log();

}  // namespace tamsel::testing
