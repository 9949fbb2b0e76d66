/*
 * Drives a fake tray host, a Python script, over its standard input and output with one JSON
 * object per line. The host's output is read without blocking by a watch on the thread-default
 * main context, which on_output feeds into buffer_. pump_until turns the context until a condition
 * holds or a timer fires. next_line takes one line out of the buffer. ask sends a tagged command
 * and skips answers carrying other tags. All of this must run on the thread whose default context
 * holds the watch.
 */
#include "support/tray_host_client.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tamsel::testing {

namespace {

// Wakes the main context when a wait runs out.
gboolean on_timeout(gpointer expired)
{
    *static_cast<bool*>(expired) = true;
    return G_SOURCE_REMOVE;
}

}  // namespace

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    // The timer goes on the same context that is iterated, so a blocking iteration wakes when the
    // time runs out.
    GMainContext* context = g_main_context_ref_thread_default();
    bool expired = false;
    GSource* timer = g_timeout_source_new(static_cast<guint>(timeout.count()));
    g_source_set_callback(timer, on_timeout, &expired, nullptr);
    g_source_attach(timer, context);
    while (!done() && !expired) g_main_context_iteration(context, TRUE);
    // The timer is destroyed before returning, so its callback never writes to `expired` after
    // this stack frame is gone.
    g_source_destroy(timer);
    g_source_unref(timer);
    g_main_context_unref(context);
    // done is asked once more, so a condition that came true on the iteration that also expired
    // the timer still counts.
    return done();
}

TrayHostClient::TrayHostClient()
{
    const char* argv[] = {"/usr/bin/python3", TAMSEL_FAKE_TRAY_HOST, nullptr};
    int output = -1;
    GError* error = nullptr;
    // G_SPAWN_DO_NOT_REAP_CHILD keeps the child unreaped, so the destructor's waitpid can collect
    // it.
    if (!g_spawn_async_with_pipes(nullptr, const_cast<char**>(argv), nullptr,
                                  G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, &input_,
                                  &output, nullptr, &error)) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error("could not start the fake tray host: " + message);
    }
    output_ = g_io_channel_unix_new(output);
    // The channel owns the read end of the pipe and closes it when the channel is unreffed in the
    // destructor.
    g_io_channel_set_close_on_unref(output_, TRUE);
    GSource* source = g_io_create_watch(output_, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
    g_source_set_callback(source, G_SOURCE_FUNC(on_output), this, nullptr);
    GMainContext* context = g_main_context_ref_thread_default();
    watch_ = g_source_attach(source, context);
    g_source_unref(source);
    g_main_context_unref(context);
    // The host's first line must be an object with "ready" set to true. Anything else, or silence,
    // makes construction throw.
    auto ready = next_line(WAIT_DEADLINE);
    if (!ready || !ready->value("ready", false))
        throw std::runtime_error("the fake tray host did not start: " +
                                 (ready ? ready->dump() : std::string("no answer")));
}

TrayHostClient::~TrayHostClient()
{
    // A polite quit is sent only while the pipe is open. If the host does not answer, the blocking
    // waitpid below still waits for it.
    if (!ended_) ask({{"cmd", "quit"}}, std::chrono::seconds(2));
    if (watch_) {
        GMainContext* context = g_main_context_ref_thread_default();
        // The watch may already be gone, since on_output clears watch_ when it removes itself, so
        // it is looked up by id.
        if (GSource* source = g_main_context_find_source_by_id(context, watch_))
            g_source_destroy(source);
        g_main_context_unref(context);
    }
    if (output_) g_io_channel_unref(output_);
    if (input_ >= 0) close(input_);
    int status = 0;
    waitpid(pid_, &status, 0);
    g_spawn_close_pid(pid_);
}

gboolean TrayHostClient::on_output(GIOChannel* channel, GIOCondition condition, gpointer self)
{
    auto* client = static_cast<TrayHostClient*>(self);
    char chunk[4096];
    ssize_t got = 0;
    // A hangup or error with no data leaves got at 0, which marks the host as ended.
    if (condition & G_IO_IN) got = read(g_io_channel_unix_get_fd(channel), chunk, sizeof chunk);
    if (got <= 0) {
        client->ended_ = true;
        client->watch_ = 0;
        return G_SOURCE_REMOVE;
    }
    client->buffer_.append(chunk, static_cast<size_t>(got));
    return G_SOURCE_CONTINUE;
}

std::optional<nlohmann::json> TrayHostClient::next_line(std::chrono::milliseconds timeout)
{
    pump_until([this] { return ended_ || buffer_.find('\n') != std::string::npos; }, timeout);
    const auto end = buffer_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    const std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    // nlohmann::json::parse throws on a line that is not valid JSON.
    return nlohmann::json::parse(line);
}

nlohmann::json TrayHostClient::ask(const nlohmann::json& command, std::chrono::milliseconds timeout)
{
    if (ended_) return {{"ok", false}, {"error", "the host has ended"}};
    // The tag tells this answer from a late one to a command that timed out.
    nlohmann::json tagged = command;
    // With last_tag_ at 4, this command carries tag 5, and a late answer tagged 4 is skipped
    // below.
    tagged["tag"] = ++last_tag_;
    const std::string line = tagged.dump() + "\n";
    // write may send only part of the line, so the loop goes on from where the last write stopped.
    for (size_t sent = 0; sent < line.size();) {
        const ssize_t wrote = write(input_, line.data() + sent, line.size() - sent);
        if (wrote <= 0) return {{"ok", false}, {"error", "the host does not listen"}};
        sent += static_cast<size_t>(wrote);
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        // Once the time is up, a zero wait still returns a line that is already buffered.
        auto answer = next_line(std::max(left, std::chrono::milliseconds(0)));
        if (!answer) return {{"ok", false}, {"error", "no answer to " + command.dump()}};
        // An answer with no tag reads as 0 and is skipped like any stale answer.
        if (answer->value("tag", 0) != last_tag_) continue;
        answer->erase("tag");
        return *answer;
    }
}

}  // namespace tamsel::testing
