#pragma once

#include <filesystem>
#include <memory>

#include "platform/link_opener.hpp"
#include "platform/process_runner.hpp"

namespace tamsel::platform::linux_desktop {

inline constexpr const char* XDG_OPEN = "/usr/bin/xdg-open";

// Opens links with `xdg-open` at a fixed path through the process port, with the
// link as its one argument (no shell, no search path), on a short thread of its
// own so the caller does not wait for the browser. `runner` must outlive every
// link opened.
std::unique_ptr<LinkOpener> make_xdg_link_opener(ProcessRunner& runner,
                                                 std::filesystem::path program = XDG_OPEN);

}  // namespace tamsel::platform::linux_desktop
