#pragma once

// The simulated desktop's keyboard shortcuts, links and sounds:
// tests press keys and open links through the control API and read back the
// sounds played.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_actions.hpp"
#include "platform/global_shortcuts.hpp"

namespace tamsel::platform::sim {

// "Command+Option+N" -> {MOD_SUPER | MOD_ALT, "KeyN"}. Modifier names: Command
// (Cmd, Super), Option (Alt), Control (Ctrl), Shift; the key is one letter or
// digit. An error names what does not read.
[[nodiscard]] Result<Shortcut> parse_keys(std::string_view keys);

class SimShortcuts final : public GlobalShortcuts {
public:
    Result<void> start(Handler handler) override;
    Result<void> register_shortcut(const Shortcut& shortcut) override;

    // A press and a release of the keys, delivered to the handler whether or not
    // the shortcut was registered (the handler filters). False before start.
    bool press(const Shortcut& shortcut);
    std::vector<Shortcut> registered() const;

private:
    mutable std::mutex mutex_;
    Handler handler_;                   // Guarded by mutex_.
    std::vector<Shortcut> registered_;  // Guarded by mutex_.
};

class SimLinks final : public LinkEvents {
public:
    void listen(Handler handler) override;
    // Delivers one link as the payload ["<url>"]. False when nobody listens.
    bool open(std::string_view url);

private:
    std::mutex mutex_;
    Handler handler_;  // Guarded by mutex_.
};

class SimSounds final : public SoundPlayer {
public:
    // The sounds of the macOS collection (Basso ... Tink).
    bool has_system_sound(std::string_view name) override;
    Result<void> play_system_sound(std::string_view name) override;
    std::vector<std::string> played() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> played_;  // Guarded by mutex_.
};

}  // namespace tamsel::platform::sim
