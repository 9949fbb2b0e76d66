#pragma once

// Drives the fake tray host (tests/desktop/fakes/fake_tray_host.py) from a test:
// starts it, sends its commands and waits for the answers while the calling
// thread's GLib main context keeps running, so a tray item served in the same
// process answers the host's calls meanwhile.

#include <glib.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/testing.hpp"

namespace tamsel::testing {

class TrayHostClient {
public:
    // Starts the host and waits until it owns the watcher's name; throws
    // std::runtime_error when it cannot.
    TrayHostClient();
    // Ends the host (the quit command, then the process is reaped).
    ~TrayHostClient();
    TrayHostClient(const TrayHostClient&) = delete;
    TrayHostClient& operator=(const TrayHostClient&) = delete;

    // Sends one command and returns its answer; a missing answer within
    // `timeout` becomes {"ok": false, "error": "no answer"}.
    nlohmann::json ask(const nlohmann::json& command,
                       std::chrono::milliseconds timeout = WAIT_DEADLINE);

private:
    std::optional<nlohmann::json> next_line(std::chrono::milliseconds timeout);
    static gboolean on_output(GIOChannel* channel, GIOCondition condition, gpointer self);

    GPid pid_ = 0;
    int input_ = -1;
    GIOChannel* output_ = nullptr;
    guint watch_ = 0;
    std::string buffer_;
    bool ended_ = false;
    int last_tag_ = 0;
};

// Runs the calling thread's main context until `done` says so or `timeout`
// passed; answers `done()` at the end.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = WAIT_DEADLINE);

}  // namespace tamsel::testing
