#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamsel::platform {

// The application in front, as the desktop names it.
struct FrontApp {
    // The application's localized name; empty when the desktop gives none.
    std::string name;
    std::optional<std::string> bundle_id;
    int32_t pid = 0;
    // The name of its process where the desktop tells it apart from `name`;
    // else empty.
    std::string process = {};

    bool operator==(const FrontApp&) const = default;
};

// Which application is in front. Any thread may call; an implementation that
// must ask its desktop's main thread waits at most `wait` for the answer.
class FrontAppProbe {
public:
    FrontAppProbe() = default;
    virtual ~FrontAppProbe() = default;
    FrontAppProbe(const FrontAppProbe&) = delete;
    FrontAppProbe& operator=(const FrontAppProbe&) = delete;

    // None when no application is in front, when the desktop cannot tell, or when
    // no answer came within `wait`.
    virtual std::optional<FrontApp> frontmost_app(std::chrono::milliseconds wait) = 0;
};

// The desktop's automation scripts (AppleScript through /usr/bin/osascript on
// macOS): asks another application a question. Any thread may call; several
// scripts may run at once.
class ScriptRunner {
public:
    ScriptRunner() = default;
    virtual ~ScriptRunner() = default;
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // The script's standard output when it ends successfully within `timeout`
    // (invalid UTF-8 replaced). None when it cannot be started, fails, or is still
    // running at the timeout (it is then ended). A desktop without such scripts
    // always answers none.
    virtual std::optional<std::string> run_script(std::string_view script,
                                                  std::chrono::milliseconds timeout) = 0;
};

}  // namespace tamsel::platform
