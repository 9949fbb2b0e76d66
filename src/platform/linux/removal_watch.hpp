#pragma once

// How a running program learns, without looking on a period, that its package
// is being removed: it looks once as the watch starts and again at each change
// in the installed program's directory and in the removal flag's (the removal
// creates the flag, then deletes the program). Nothing wakes while neither
// directory changes.

#include <functional>
#include <memory>

#include "base/result.hpp"
#include "platform/directory_watcher.hpp"
#include "platform/linux/hosts_write_helper.hpp"

namespace tamsel::platform::linux_desktop {

// Calls `removed` once, when program_being_removed(places) is first found
// true: on the calling thread when it already is, else on a watcher thread.
// A program that does not run from its installed path is never removed: it
// gets no watch (an empty pointer, and no thread). Fails when a directory
// cannot be watched; the caller then looks on its own.
[[nodiscard]] Result<std::unique_ptr<Watch>> watch_program_removal(DirectoryWatcher& watcher,
                                                                   RemovalPlaces places,
                                                                   std::function<void()> removed);

}  // namespace tamsel::platform::linux_desktop
