#pragma once

// Starts the built tamsel-sim as a child process for end-to-end tests: its data
// directory, environment and arguments are the test's; standard error goes to a
// file the test can read; the first line of standard output is read with a deadline.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/json_parse.hpp"
#include "support/testing.hpp"

extern char** environ;

namespace tamsel::testing {

class SimProcess {
public:
    struct Options {
        std::filesystem::path data_dir;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;  // added to (or replacing) the test's own
    };

    explicit SimProcess(Options options)
        : stderr_path_(options.data_dir.parent_path() / "stderr.txt")
    {
        std::map<std::string, std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            auto eq = kv.find('=');
            if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        env.erase("TAMSEL_DRY_RUN");
        env["TAMSEL_DATA_DIR"] = options.data_dir.string();
        // No account server: a port on which nothing listens.
        env["TAMSEL_API_URL"] = "http://127.0.0.1:9";
        env["HOME"] = options.data_dir.parent_path().string();
        // A sanitized build's tests carry the options of scripts/sanitize; these
        // are for a build made by hand.
        if (!env.count("TSAN_OPTIONS"))
            env["TSAN_OPTIONS"] = std::string("suppressions=") + TAMSEL_TSAN_SUPPRESSIONS;
        for (auto& [k, v] : options.env) env[k] = v;
        std::vector<std::string> env_lines;
        for (auto& [k, v] : env) env_lines.push_back(k + "=" + v);

        std::vector<std::string> argv_text = {TAMSEL_SIM_PATH};
        argv_text.insert(argv_text.end(), options.args.begin(), options.args.end());

        // Made before the fork: the child of a threaded test may not allocate
        // (another thread may hold the allocator's lock as it forks, and the
        // child would wait for it for ever).
        std::vector<char*> argv, envp;
        for (auto& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env_lines) envp.push_back(e.data());
        envp.push_back(nullptr);

        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            int err = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out[1], STDOUT_FILENO);
            if (err >= 0) dup2(err, STDERR_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        out_fd_ = out[0];
    }

    ~SimProcess()
    {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            wait_exit(tamsel::testing::WAIT_DEADLINE);
        }
        if (out_fd_ >= 0) close(out_fd_);
    }

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The first line of standard output, without its line feed; none when the
    // process wrote no whole line before the deadline.
    std::optional<std::string> first_line(
        std::chrono::milliseconds deadline = tamsel::testing::WAIT_DEADLINE)
    {
        auto until = std::chrono::steady_clock::now() + deadline;
        while (true) {
            if (auto nl = stdout_.find('\n'); nl != std::string::npos) return stdout_.substr(0, nl);
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{out_fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[512];
            ssize_t n = read(out_fd_, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            stdout_.append(buf, static_cast<size_t>(n));
        }
    }

    // Reads the first line and takes the port and token from it.
    bool connect()
    {
        auto line = first_line();
        if (!line) return false;
        // "tamsel-sim http://127.0.0.1:<port>/ token=<token>"
        static const std::string HEAD = "tamsel-sim http://127.0.0.1:";
        if (line->rfind(HEAD, 0) != 0) return false;
        size_t digits_end = line->find("/ token=", HEAD.size());
        if (digits_end == std::string::npos || digits_end == HEAD.size()) return false;
        std::string digits = line->substr(HEAD.size(), digits_end - HEAD.size());
        if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        std::string token = line->substr(digits_end + 8);
        if (token.empty() || token.find_first_of(" \t\r") != std::string::npos) return false;
        port_ = std::stoi(digits);
        token_ = token;
        return true;
    }

    // The exit status once the process has ended within the deadline.
    std::optional<int> wait_exit(std::chrono::milliseconds deadline)
    {
        auto until = std::chrono::steady_clock::now() + deadline;
        while (!status_) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_)
                status_ = status;
            else if (std::chrono::steady_clock::now() >= until)
                return std::nullopt;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

    void signal(int sig) { kill(pid_, sig); }
    std::string stderr_text() const { return read_file(stderr_path_); }
    // A sanitizer's report in the child's standard error (the child ends with
    // _exit, so its exit status never shows one).
    bool sanitizer_reported() const
    {
        std::string err = stderr_text();
        return err.find("WARNING: ThreadSanitizer") != std::string::npos ||
               err.find("ERROR: AddressSanitizer") != std::string::npos ||
               err.find("runtime error:") != std::string::npos;
    }
    int port() const { return port_; }
    const std::string& token() const { return token_; }

    // Requests carrying the program's token, each on a connection of its own.
    httplib::Headers bearer() const { return {{"Authorization", "Bearer " + token_}}; }
    httplib::Result post(const std::string& path, const std::string& body,
                         std::chrono::seconds read_timeout = tamsel::testing::WAIT_DEADLINE) const
    {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(read_timeout);
        return client.Post(path.c_str(), bearer(), body, "application/json");
    }
    httplib::Result get(const std::string& path) const
    {
        httplib::Client client("127.0.0.1", port_);
        return client.Get(path.c_str(), bearer());
    }

    // The reply of a page command, {"ok": value} or {"err": text}; null when none came.
    json::Value invoke(const std::string& cmd, const std::string& args = "{}",
                       std::chrono::seconds read_timeout = tamsel::testing::WAIT_DEADLINE) const
    {
        auto res = post("/invoke", R"({"cmd":")" + cmd + R"(","args":)" + args + "}", read_timeout);
        EXPECT_TRUE(res && res->status == 200) << cmd;
        if (!res) return {};
        auto parsed = json::parse_json(res->body);
        return parsed ? *parsed : json::Value();
    }

    // Moves the program's clocks on, as time passing would.
    void advance_clock(int seconds) const
    {
        auto res = post("/control/clock", "{\"advance_s\": " + std::to_string(seconds) + "}");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << res->body;
    }

private:
    std::filesystem::path stderr_path_;
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::string stdout_;
    std::optional<int> status_;
    int port_ = 0;
    std::string token_;
};

}  // namespace tamsel::testing
