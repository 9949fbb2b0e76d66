/*
 * Maps the program's named sounds onto the freedesktop sound theme and plays them through
 * libcanberra. A name is lowered and looked up in a fixed table to get the theme's event id. The
 * id is then searched as a file in each sound directory in order, trying each extension. The
 * player creates one libcanberra context lazily under its mutex and plays the found file together
 * with the id. The search directories come from the XDG data variables and stay fixed once the
 * player is made.
 */
#include "platform/linux/sound_theme.hpp"

#include <canberra.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "base/home_dir.hpp"
#include "base/log.hpp"
#include "base/text_case.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

struct ThemeSound {
    std::string_view name;
    std::string_view id;
};

// Each sound of the collection to the theme sound closest in character: short
// chimes to bells and completions, low tones to warnings, soft pops to device
// sounds.
constexpr std::array<ThemeSound, 14> SOUNDS{{
    {"Basso", "dialog-warning"},
    {"Blow", "message"},
    {"Bottle", "message-new-instant"},
    {"Frog", "window-question"},
    {"Funk", "suspend-error"},
    {"Glass", "bell"},
    {"Hero", "complete"},
    {"Morse", "phone-outgoing-busy"},
    {"Ping", "dialog-information"},
    {"Pop", "device-added"},
    {"Purr", "power-plug"},
    {"Sosumi", "window-attention"},
    {"Submarine", "service-login"},
    {"Tink", "audio-volume-change"},
}};

// Tried in this order within each directory, so an .oga beats an .ogg or .wav of the same id
// there. An earlier directory beats any file in a later one.
constexpr std::array<std::string_view, 3> EXTENSIONS{".oga", ".ogg", ".wav"};

// Splits a colon-separated list and appends each absolute entry's theme subdirectory, skipping
// empty and relative entries. For example "/a::rel:/b" gives /a/sounds/freedesktop/stereo and
// /b/sounds/freedesktop/stereo.
void split_dirs(std::string_view list, std::vector<std::filesystem::path>& out)
{
    while (!list.empty()) {
        const size_t colon = list.find(':');
        const std::string_view dir = list.substr(0, colon);
        if (!dir.empty() && dir.front() == '/')
            out.push_back(std::filesystem::path(dir) / "sounds" / "freedesktop" / "stereo");
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
}

struct CanberraFree {
    void operator()(ca_context* context) const { ca_context_destroy(context); }
};

class ThemeSoundPlayer final : public SoundPlayer {
public:
    explicit ThemeSoundPlayer(std::vector<std::filesystem::path> dirs) : dirs_(std::move(dirs)) {}

    bool has_system_sound(std::string_view name) override
    {
        const auto id = theme_sound_id(name);
        return id && theme_sound_file(*id, dirs_);
    }

    Result<void> play_system_sound(std::string_view name) override
    {
        const auto id = theme_sound_id(name);
        if (!id) return unavailable("no theme sound for \"" + std::string(name) + "\"");
        const auto file = theme_sound_file(*id, dirs_);
        if (!file) return unavailable("the sound theme has no " + std::string(*id));
        // The lock covers both creating the context and playing on it, so concurrent callers share
        // one context.
        std::lock_guard guard(mutex_);
        if (!context_) {
            ca_context* created = nullptr;
            if (const int code = ca_context_create(&created); code < 0)
                return unavailable(ca_strerror(code));
            context_.reset(created);
            ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Tamsel",
                                    CA_PROP_APPLICATION_ID, "com.tamsel.desktop", nullptr);
        }
        // The file is named along with the id, so the sound plays even where the
        // theme's index is not where libcanberra looks.
        const std::string id_text(*id);
        const int code = ca_context_play(context_.get(), 0, CA_PROP_EVENT_ID, id_text.c_str(),
                                         CA_PROP_MEDIA_FILENAME, file->c_str(), nullptr);
        if (code < 0) return unavailable(ca_strerror(code));
        return {};
    }

private:
    Result<void> unavailable(std::string reason)
    {
        // The exchange lets only the first failure across all threads log; every failure still
        // returns an error.
        if (!warned_.exchange(true)) log::warn(log::TARGET_SHELL, "sounds unavailable: {}", reason);
        return fail("unavailable", std::move(reason));
    }

    const std::vector<std::filesystem::path> dirs_;
    std::mutex mutex_;
    std::unique_ptr<ca_context, CanberraFree> context_;
    std::atomic<bool> warned_{false};
};

}  // namespace

std::optional<std::string_view> theme_sound_id(std::string_view name)
{
    // Both sides are lowered, so "glass", "GLASS" and "Glass" all give "bell".
    const std::string lower = to_lower(name);
    for (const auto& sound : SOUNDS)
        if (to_lower(sound.name) == lower) return sound.id;
    return std::nullopt;
}

std::vector<std::filesystem::path> theme_sound_dirs()
{
    std::vector<std::filesystem::path> dirs;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME goes through the same splitter, so a colon-separated value yields several
    // directories. A relative or unset value falls back to the home directory, and with no home
    // directory nothing is added here.
    if (data_home && data_home[0] == '/')
        split_dirs(data_home, dirs);
    else if (auto home = home_dir())
        dirs.push_back(*home / ".local" / "share" / "sounds" / "freedesktop" / "stereo");
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty XDG_DATA_DIRS uses the default list; a set value whose entries are all
    // relative yields no system directories.
    split_dirs(data_dirs && data_dirs[0] ? data_dirs : "/usr/local/share:/usr/share", dirs);
    return dirs;
}

std::optional<std::filesystem::path> theme_sound_file(
    std::string_view id, const std::vector<std::filesystem::path>& dirs)
{
    for (const auto& dir : dirs) {
        for (const auto extension : EXTENSIONS) {
            auto file = dir / (std::string(id) + std::string(extension));
            std::error_code ignored;
            // A filesystem error is treated like a missing file, and the search moves on.
            if (std::filesystem::is_regular_file(file, ignored)) return file;
        }
    }
    return std::nullopt;
}

std::unique_ptr<SoundPlayer> make_theme_sound_player(std::vector<std::filesystem::path> dirs)
{
    return std::make_unique<ThemeSoundPlayer>(std::move(dirs));
}

}  // namespace tamsel::platform::linux_desktop
