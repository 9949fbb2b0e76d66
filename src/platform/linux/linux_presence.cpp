/*
 * Answers the presence questions for a Linux session. The microphone is checked with one query to
 * the sound server on a private PulseAudio main loop. The camera is checked by scanning other
 * processes' file descriptors under /proc. Do Not Disturb combines the notification daemon's
 * Inhibited property with GNOME's show-banners setting. Every call queries anew and caches
 * nothing.
 */
#include "platform/linux/linux_presence.hpp"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <system_error>
#include <vector>

#include "platform/linux/gio_handles.hpp"
#include "platform/linux/notification_daemon.hpp"
#include "platform/linux/session_bus.hpp"

namespace tamsel::platform::linux_desktop {

namespace {

// This budget covers connecting and both list queries together, because the deadline is fixed once
// per query object.
constexpr auto SOUND_SERVER_WAIT = std::chrono::milliseconds(500);
constexpr auto DAEMON_WAIT = std::chrono::milliseconds(500);
constexpr const char* GNOME_NOTIFICATIONS = "org.gnome.desktop.notifications";

// One question to the sound server on a main loop of its own, given up at a
// deadline.
class SoundServerQuery {
public:
    // The deadline starts here, so connect() and every finish() share one 500 ms budget.
    SoundServerQuery()
        : loop_(pa_mainloop_new()),
          context_(pa_context_new(pa_mainloop_get_api(loop_), "Tamsel presence")),
          deadline_(std::chrono::steady_clock::now() + SOUND_SERVER_WAIT)
    {
    }
    // The context is released before the loop whose API it was created on.
    ~SoundServerQuery()
    {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_mainloop_free(loop_);
    }
    SoundServerQuery(const SoundServerQuery&) = delete;
    SoundServerQuery& operator=(const SoundServerQuery&) = delete;

    bool connect()
    {
        // With NOAUTOSPAWN no server is started when none runs; the connection fails instead.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // Steps the loop until the context is ready; a failed or terminated state, or the
        // deadline, gives false.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) return true;
            if (!PA_CONTEXT_IS_GOOD(state) || !iterate()) return false;
        }
    }

    // Runs the loop until `operation` is done; false at the deadline.
    bool finish(pa_operation* operation)
    {
        // A null operation means the request could not be issued.
        if (operation == nullptr) return false;
        bool done = true;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            if (!iterate()) {
                done = false;
                break;
            }
        }
        pa_operation_unref(operation);
        return done;
    }

    pa_context* context() { return context_; }

private:
    bool iterate()
    {
        // The time left becomes the poll timeout in microseconds: 120 ms left gives 120000. Once
        // the deadline has passed, nothing blocks.
        const auto left = deadline_ - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return false;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        if (pa_mainloop_prepare(loop_, static_cast<int>(micros)) < 0) return false;
        if (pa_mainloop_poll(loop_) < 0) return false;
        return pa_mainloop_dispatch(loop_) >= 0;
    }

    pa_mainloop* loop_;
    pa_context* context_;
    const std::chrono::steady_clock::time_point deadline_;
};

// There are two passes. The first collects the indexes of sources that are not sink monitors, so
// that recording played audio never counts. The second looks for a running output on one of those
// sources.
bool capturing_from_a_microphone()
{
    SoundServerQuery query;
    if (!query.connect()) return false;
    std::set<uint32_t> microphones;
    auto on_source = [](pa_context*, const pa_source_info* info, int eol, void* data) {
        // A nonzero eol marks the end of the list or an error, and carries no entry.
        if (eol == 0 && info != nullptr && info->monitor_of_sink == PA_INVALID_INDEX)
            static_cast<std::set<uint32_t>*>(data)->insert(info->index);
    };
    if (!query.finish(pa_context_get_source_info_list(query.context(), on_source, &microphones)))
        return false;
    struct Outputs {
        const std::set<uint32_t>* microphones;
        bool capturing = false;
    } outputs{&microphones};
    auto on_output = [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
        auto* seen = static_cast<Outputs*>(data);
        // A corked output is paused, so an app holding a paused microphone stream does not count.
        if (eol == 0 && info != nullptr && info->corked == 0 &&
            seen->microphones->count(info->source) > 0)
            seen->capturing = true;
    };
    if (!query.finish(pa_context_get_source_output_info_list(query.context(), on_output, &outputs)))
        return false;
    return outputs.capturing;
}

// Each fd entry is a link to the opened path: /dev/video0 and /dev/video1 both match "/dev/video".
// An unreadable directory ends the scan with false.
bool process_holds(const std::filesystem::path& fd_dir, const std::string& prefix)
{
    std::error_code error;
    for (std::filesystem::directory_iterator it(fd_dir, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code link_error;
        const auto target = std::filesystem::read_symlink(it->path(), link_error);
        if (!link_error && target.string().starts_with(prefix)) return true;
    }
    return false;
}

bool another_process_holds(const std::string& prefix)
{
    // The program's own descriptors are skipped, so its own camera handle never counts.
    const std::string own = std::to_string(getpid());
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Only all-digit entries are processes; names such as "self" are skipped.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos ||
            name == own)
            continue;
        if (process_holds(it->path() / "fd", prefix)) return true;
    }
    return false;
}

std::optional<bool> gnome_banners_shown()
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return std::nullopt;
    // Without the schema, for example outside GNOME, the answer is unknown.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, GNOME_NOTIFICATIONS, TRUE);
    if (schema == nullptr) return std::nullopt;
    std::optional<bool> shown;
    // The key is read only when the schema has it; otherwise the answer stays unknown.
    if (g_settings_schema_has_key(schema, "show-banners")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        shown = g_settings_get_boolean(settings, "show-banners") != FALSE;
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return shown;
}

class LinuxPresence final : public PresenceSignals {
public:
    explicit LinuxPresence(PresenceSources sources) : sources_(std::move(sources)) {}

    bool microphone_in_use() override { return capturing_from_a_microphone(); }
    bool camera_in_use() override { return another_process_holds(sources_.video_prefix); }
    // Windows and assertions cannot be known here, so none are reported.
    std::vector<OnScreenWindow> on_screen_windows() override { return {}; }
    std::optional<std::string> dnd_assertions() override { return std::nullopt; }

    std::optional<std::string> dnd_default() override
    {
        std::optional<bool> inhibited;
        if (auto bus = open_session_bus())
            inhibited = notifications_inhibited(bus->get(), DAEMON_WAIT);
        const std::optional<bool> banners = gnome_banners_shown();
        // A known "off" from either source wins. Comparing an empty optional with false yields
        // false, so an unknown banners value never counts as off.
        if (inhibited.value_or(false) || banners == false) return "1";
        // Optionals test as known here: inhibited false with banners unknown gives "0".
        if (inhibited || banners) return "0";
        return std::nullopt;
    }

private:
    const PresenceSources sources_;
};

}  // namespace

std::unique_ptr<PresenceSignals> make_linux_presence(PresenceSources sources)
{
    return std::make_unique<LinuxPresence>(std::move(sources));
}

}  // namespace tamsel::platform::linux_desktop
