#pragma once

// Whether the app or site in front belongs to the focus task: the task's entries
// are app names and site hosts ("Xcode", "github.com", "https://docs.rs/x").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::shell {

// The host of an address: the part after the first "://" cut at the first "/",
// "?" or "#" and at the first ":", trimmed, lower-cased, without a leading "www.".
// None without "://" or when nothing is left.
std::optional<std::string> url_host(std::string_view address);

// The task's entries in their compared form: trimmed and lower-cased; an entry
// that is an address gives its host, any other loses a leading "www." and what
// follows its first "/". Empty results are skipped.
std::vector<std::string> site_hosts(const std::vector<std::string>& entries);

// The verdict of one front-app poll.
struct OnTaskVerdict {
    bool on_task = false;
    // The app name or site host drifted to; empty with on_task false: nothing to do.
    std::string target;

    bool operator==(const OnTaskVerdict&) const = default;
};

// `name` is the front app's name, `host` the front browser's host (none when the
// app is no browser or shows no page), `entries` the task's on-task apps.
OnTaskVerdict decide_on_task(std::string_view name, const std::optional<std::string>& host,
                             const std::vector<std::string>& entries);

}  // namespace tamsel::shell
