#include "platform/sim/sim_page_server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "base/json_parse.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "platform/sim/sim_token.hpp"

namespace tamsel::platform::sim {

namespace {

constexpr const char* LOOPBACK = "127.0.0.1";
// Each event stream holds a server thread for as long as its page listens, so
// the pool is sized for a handful of pages plus the calls they make.
constexpr size_t SERVER_THREADS = 32;
constexpr size_t MAX_BODY_BYTES = 1 << 20;
// A comment line this often lets a stream notice a reader that went away.
constexpr std::chrono::milliseconds KEEP_ALIVE_EVERY{10000};
constexpr const char* DEFAULT_WINDOW = "panel";

std::string json_string(std::string_view text)
{
    std::string out;
    json::TextWriter writer(out, false);
    writer.string(text);
    return out;
}

void refuse(httplib::Response& res, int status, std::string_view message)
{
    res.status = status;
    res.set_content(std::string(message) + "\n", "text/plain");
}

// The body of /invoke, checked: `cmd` a string, `args` an object when present,
// `window` a string when present.
struct InvokeBody {
    std::string cmd;
    json::Value args = json::Value::object();
    std::string window = DEFAULT_WINDOW;
};

Result<InvokeBody> read_invoke_body(std::string_view text)
{
    auto parsed = json::parse_json(text);
    if (!parsed) return tl::unexpected(parsed.error());
    const json::Value& body = *parsed;
    if (!body.is_object()) return fail("invalid", "the body is not a JSON object");
    InvokeBody out;
    const json::Value* cmd = body.find("cmd");
    if (!cmd || !cmd->is_string()) return fail("invalid", "`cmd` must be a string");
    out.cmd = cmd->as_string();
    if (const json::Value* args = body.find("args"); args && !args->is_null()) {
        if (!args->is_object()) return fail("invalid", "`args` must be an object");
        out.args = *args;
    }
    if (const json::Value* window = body.find("window"); window && !window->is_null()) {
        if (!window->is_string()) return fail("invalid", "`window` must be a string");
        out.window = window->as_string();
    }
    return out;
}

std::string notifications_json(const std::vector<RecordedNotification>& list)
{
    std::string out;
    json::TextWriter w(out, false);
    w.begin_array();
    for (const auto& n : list) {
        w.begin_object();
        w.key("title");
        w.string(n.title);
        w.key("body");
        w.string(n.body);
        w.key("sound");
        if (n.sound)
            w.string(*n.sound);
        else
            w.null();
        w.end_object();
    }
    w.end_array();
    return out;
}

}  // namespace

struct SimPageServer::Impl {
    PageServerConfig config;
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::atomic<bool> listen_ended{false};
    bool stopped = false;

    std::string origin() const { return fmt::format("http://{}:{}", LOOPBACK, port); }

    // The checks every route shares; false when the request was refused.
    bool origin_allowed(const httplib::Request& req, httplib::Response& res) const
    {
        if (req.has_header("Origin") && req.get_header_value("Origin") != origin()) {
            refuse(res, 403, "foreign origin");
            return false;
        }
        return true;
    }

    bool query_token_ok(const httplib::Request& req, httplib::Response& res) const
    {
        if (!origin_allowed(req, res)) return false;
        if (!token_equals(req.get_param_value("token"), config.token)) {
            refuse(res, 401, "missing or wrong token");
            return false;
        }
        return true;
    }

    void handle_invoke(const httplib::Request& req, httplib::Response& res)
    {
        if (!origin_allowed(req, res)) return;
        static constexpr std::string_view BEARER = "Bearer ";
        std::string auth = req.get_header_value("Authorization");
        if (auth.rfind(BEARER, 0) != 0 ||
            !token_equals(std::string_view(auth).substr(BEARER.size()), config.token)) {
            refuse(res, 401, "missing or wrong token");
            return;
        }
        auto body = read_invoke_body(req.body);
        if (!body) {
            refuse(res, 400, body.error().text());
            return;
        }
        PageAnswer answer = config.invoke(body->cmd, body->args, body->window);
        std::string reply = answer.ok ? "{\"ok\":" + answer.text + "}"
                                      : "{\"err\":" + json_string(answer.text) + "}";
        res.set_content(reply, "application/json");
    }

    void handle_events(const httplib::Request& req, httplib::Response& res)
    {
        if (!query_token_ok(req, res)) return;
        std::string window =
            req.has_param("window") ? req.get_param_value("window") : DEFAULT_WINDOW;
        // Registered before the headers go out, so a reader that has seen them
        // misses no later event.
        std::shared_ptr<EventStream> stream = config.events->open(std::move(window));
        res.set_header("Cache-Control", "no-cache");
        auto greeted = std::make_shared<bool>(false);
        res.set_chunked_content_provider(
            "text/event-stream",
            [stream, greeted](size_t, httplib::DataSink& sink) {
                if (!*greeted) {
                    *greeted = true;
                    static constexpr std::string_view HELLO = ": connected\n\n";
                    return sink.write(HELLO.data(), HELLO.size());
                }
                auto frames = stream->wait(KEEP_ALIVE_EVERY);
                if (!frames) return false;
                if (frames->empty()) {
                    static constexpr std::string_view PING = ": keep-alive\n\n";
                    return sink.write(PING.data(), PING.size());
                }
                for (const auto& frame : *frames) {
                    if (!sink.write(frame.data(), frame.size())) return false;
                }
                return true;
            },
            [stream](bool) { stream->close(); });
    }

    void handle_notifications(const httplib::Request& req, httplib::Response& res)
    {
        if (!query_token_ok(req, res)) return;
        res.set_content(notifications_json(config.notifier->notifications()), "application/json");
    }

    void handle_control(const httplib::Request& req, httplib::Response& res)
    {
        if (!origin_allowed(req, res)) return;
        static constexpr std::string_view BEARER = "Bearer ";
        std::string auth = req.get_header_value("Authorization");
        const bool bearer_ok =
            auth.rfind(BEARER, 0) == 0 &&
            token_equals(std::string_view(auth).substr(BEARER.size()), config.token);
        if (!bearer_ok && !token_equals(req.get_param_value("token"), config.token)) {
            refuse(res, 401, "missing or wrong token");
            return;
        }
        const ControlHandler* handler =
            config.control ? config.control->find(req.method, req.path) : nullptr;
        if (!handler) {
            refuse(res, 404, "no such control route");
            return;
        }
        ControlRequest request;
        request.method = req.method;
        request.path = req.path;
        for (const auto& [k, v] : req.params) request.query[k] = v;
        if (!req.body.empty()) {
            auto parsed = json::parse_json(req.body);
            if (!parsed) {
                refuse(res, 400, "the body is not JSON");
                return;
            }
            request.body = std::move(*parsed);
        }
        ControlReply reply = (*handler)(request);
        res.status = reply.status;
        res.set_content(reply.json, "application/json");
    }
};

SimPageServer::SimPageServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SimPageServer::~SimPageServer()
{
    stop();
}

Result<std::unique_ptr<SimPageServer>> SimPageServer::start(PageServerConfig config)
{
    if (config.token.empty() || !config.invoke || !config.events || !config.notifier)
        return fail("invalid", "the page server needs a token, a handler, events and a notifier");
    if (config.port < 0 || config.port > 65535)
        return fail("invalid", fmt::format("port {} is out of range", config.port));

    auto impl = std::make_unique<Impl>();
    impl->config = std::move(config);
    Impl* self = impl.get();
    httplib::Server& server = impl->server;
    server.new_task_queue = [] { return new httplib::ThreadPool(SERVER_THREADS); };
    server.set_payload_max_length(MAX_BODY_BYTES);
    // The library's default also sets SO_REUSEPORT, which would let another local
    // process bind the same port and receive some of the pages' calls.
    server.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.Post("/invoke", [self](const httplib::Request& req, httplib::Response& res) {
        self->handle_invoke(req, res);
    });
    server.Get("/events", [self](const httplib::Request& req, httplib::Response& res) {
        self->handle_events(req, res);
    });
    server.Get("/control/notifications",
               [self](const httplib::Request& req, httplib::Response& res) {
                   self->handle_notifications(req, res);
               });

    auto control = [self](const httplib::Request& req, httplib::Response& res) {
        self->handle_control(req, res);
    };
    server.Get("/control/.+", control);
    server.Post("/control/.+", control);

    if (self->config.port == 0) {
        impl->port = server.bind_to_any_port(LOOPBACK);
        if (impl->port < 0) return fail("bind", "could not bind a port on 127.0.0.1");
    } else {
        if (!server.bind_to_port(LOOPBACK, self->config.port))
            return fail("bind", fmt::format("could not bind 127.0.0.1:{}", self->config.port));
        impl->port = self->config.port;
    }
    // The socket listens from here on: connections made before the thread runs wait
    // in the backlog.
    impl->thread = std::thread([self] {
        if (!self->server.listen_after_bind())
            log::error(log::TARGET_SHELL, "page server stopped: accepting failed");
        self->listen_ended = true;
    });
    return std::unique_ptr<SimPageServer>(new SimPageServer(std::move(impl)));
}

int SimPageServer::port() const
{
    return impl_->port;
}

std::string SimPageServer::origin() const
{
    return impl_->origin();
}

void SimPageServer::stop()
{
    if (!impl_ || impl_->stopped) return;
    impl_->stopped = true;
    impl_->config.events->close_all();
    // A stop before the listening loop has begun would be lost and the loop would
    // then run for ever, so wait for it to begin (or to have failed).
    while (!impl_->server.is_running() && !impl_->listen_ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace tamsel::platform::sim
