#include "platform/linux/linux_process_runner.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/unique_fd.hpp"

extern char** environ;

namespace tamsel::platform::linux_desktop {

namespace {

// Replaces every byte sequence that is not well-formed UTF-8 with U+FFFD, so a
// program's message can go into a log line and a JSON reply as it is.
std::string utf8_lossy(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        }
        size_t k = 1;
        for (; k < length && i + k < in.size(); ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
            if (b < lo || b > hi) break;
        }
        if (length != 0 && k == length) {
            out.append(in.substr(i, length));
        } else {
            // One replacement for the lead byte and the continuation bytes that fit it.
            out += "\xEF\xBF\xBD";
        }
        i += k;
    }
    return out;
}

class FileActions {
public:
    FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~FileActions()
    {
        if (ok_) posix_spawn_file_actions_destroy(&actions_);
    }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    bool ok() const { return ok_; }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    bool ok_ = false;
};

class LinuxProcessRunner final : public ProcessRunner {
public:
    Result<ProcessOutcome> run(const std::vector<std::string>& argv) override
    {
        return spawn(argv, -1);
    }

    Result<ProcessOutcome> run_with_input(const std::vector<std::string>& argv,
                                          const std::filesystem::path& input) override
    {
        // Opened here rather than by the spawn, so that a file that cannot be
        // opened (a link, say) is an error of its own and no program starts.
        const UniqueFd fd(open(input.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd) return fail(error_from_errno(input.string(), errno));
        return spawn(argv, fd.get());
    }

private:
    // Standard input is `input_fd`, or /dev/null for -1.
    Result<ProcessOutcome> spawn(const std::vector<std::string>& argv, int input_fd)
    {
        const std::string& program = argv.at(0);
        int pipe_fds[2];
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(error_from_errno(program, errno));
        UniqueFd read_end(pipe_fds[0]);
        UniqueFd write_end(pipe_fds[1]);

        FileActions actions;
        if (!actions.ok()) return fail(error_from_errno(program, ENOMEM));
        if (input_fd >= 0)
            posix_spawn_file_actions_adddup2(actions.get(), input_fd, STDIN_FILENO);
        else
            posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDERR_FILENO);

        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);

        pid_t pid = 0;
        // posix_spawn, not posix_spawnp: argv[0] is an absolute path, so PATH
        // never decides which program runs with the user's files as arguments.
        const int spawn_error =
            posix_spawn(&pid, program.c_str(), actions.get(), nullptr, args.data(), environ);
        // Only the child writes: the read below ends when it exits.
        write_end.reset();
        if (spawn_error != 0) return fail(error_from_errno(program, spawn_error));

        std::string error_bytes;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(read_end.get(), buffer, sizeof buffer);
            if (n > 0) {
                // A program that floods its standard error must not fill memory.
                if (error_bytes.size() < 64 * 1024)
                    error_bytes.append(buffer, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        read_end.reset();

        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return fail(error_from_errno(program, errno));
        }
        ProcessOutcome outcome;
        outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.error_text = utf8_lossy(error_bytes);
        return outcome;
    }
};

}  // namespace

std::unique_ptr<ProcessRunner> make_linux_process_runner()
{
    return std::make_unique<LinuxProcessRunner>();
}

}  // namespace tamsel::platform::linux_desktop
