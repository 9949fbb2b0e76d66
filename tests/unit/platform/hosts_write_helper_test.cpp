/*
 * Tests run_hosts_write_helper, the command a user's program reaches through sudo or pkexec,
 * against a scratch hosts file, rule directory and lock file named in WriteHelperTargets. Each
 * test passes a command line, a caller uid and a descriptor for standard input, then checks the
 * status constant returned and the files left behind. A RecordingProcessRunner stands between the
 * helper and any process it would start; only the rule install is expected to start one, visudo.
 * The cases cover which texts may be written, per-owner sections, what input is read, keeping
 * link, mode and owner, writers at once, the lock, the rule, the command line, and helper_caller.
 */
#include "hosts_write_command.hpp"

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <thread>

#include "engine/hosts_markers.hpp"
#include "base/file_stamp.hpp"
#include "platform/hosts_access.hpp"
#include "platform/linux/hosts_write_helper.hpp"
#include "platform/linux/linux_hosts_access.hpp"
#include "platform/linux/linux_process_runner.hpp"
#include "platform/linux/sudoers_rule.hpp"
#include "platform/sim/recording_process_runner.hpp"
#include "support/testing.hpp"

namespace tamsel {
namespace {

namespace fs = std::filesystem;
using platform::ProcessOutcome;
using platform::sim::RecordingProcessRunner;

// The uid given to the user nobody.
constexpr uid_t NOBODY = 65534;
// The lines outside any section, and one untagged permanent section blocking a.example at 0.0.0.0.
const std::string USER_LINES = "127.0.0.1\tlocalhost\n::1 ip6-localhost\n";
const std::string BLOCKED = std::string(engine::PERMANENT_START) + "\n0.0.0.0 a.example\n" +
                            std::string(engine::PERMANENT_END) + "\n";

mode_t mode_of(const fs::path& path)
{
    // lstat reports a link's own mode, not that of the file it names.
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    // The mask keeps the permission bits and the setuid, setgid and sticky bits.
    return info.st_mode & 07777;
}

// Owns one descriptor and closes it on destruction; a moved-from Fd holds -1 so only one of the
// two closes it.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

class WriteHelperTest : public ::testing::Test {
protected:
    WriteHelperTest()
    {
        // All targets lie inside the scratch directory except the helper path, which is only text
        // written into the rule line.
        targets_.hosts_file = dir_.path() / "etc" / "hosts";
        targets_.rule_dir = dir_.path() / "etc" / "sudoers.d";
        targets_.helper = "/usr/libexec/tamsel/tamsel-hosts-write";
        targets_.lock_file = dir_.path() / "hosts-write.lock";
        // A short input deadline keeps the case of a silent FIFO quick.
        targets_.input_deadline = std::chrono::milliseconds(300);
        fs::create_directories(targets_.rule_dir);
        testing::write_file(targets_.hosts_file, USER_LINES);
        chmod(targets_.hosts_file.c_str(), 0600);
    }

    // The text as the helper's standard input, from a regular file.
    Fd input(const std::string& text)
    {
        // Each input gets its own numbered file, so earlier descriptors keep pointing at their own
        // text.
        const fs::path file = dir_.path() / ("input-" + std::to_string(++inputs_));
        testing::write_file(file, text);
        // If open fails the Fd holds -1.
        return Fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    }

    int write_hosts(int fd, uid_t caller = NOBODY)
    {
        RecordingProcessRunner runner;
        const int status = run_hosts_write_helper(runner, {"write-hosts"}, caller, fd, targets_);
        // A hosts write starts no process at all.
        EXPECT_TRUE(runner.calls().empty());
        return status;
    }

    // Nothing but the hosts file in its directory (no temporary file left).
    void expect_nothing_beside_hosts()
    {
        // The hosts file's directory also holds the rule directory; any temporary file left by a
        // write would show up here.
        for (const auto& entry : fs::directory_iterator(targets_.hosts_file.parent_path()))
            EXPECT_TRUE(entry.path() == targets_.hosts_file || entry.path() == targets_.rule_dir)
                << entry.path();
    }

    testing::TempDir dir_;
    WriteHelperTargets targets_;
    int inputs_ = 0;
};

// A process of the user hands the helper any text it likes: only one that
// changes nothing but the blocked names of the sections is written.
TEST_F(WriteHelperTest, WritesOnlyATextThatChangesNothingButTheBlockedNames)
{
    // Texts with bad lines inside a section are refused outright, while a text whose lines outside
    // the sections differ from the file's, an empty one included, is answered
    // HELPER_HOSTS_CHANGED; only the first case writes.
    struct Case {
        const char* name;
        std::string text;
        int status;
    } cases[] = {
        {"a section of blocked names", USER_LINES + BLOCKED, HELPER_DONE},
        {"a redirect inside a section",
         USER_LINES + std::string(engine::PERMANENT_START) + "\n6.6.6.6 bank.example\n" +
             std::string(engine::PERMANENT_END) + "\n",
         HELPER_REFUSED},
        {"localhost taken out", "::1 ip6-localhost\n" + BLOCKED, HELPER_HOSTS_CHANGED},
        {"a redirect outside the sections", USER_LINES + "6.6.6.6 bank.example\n" + BLOCKED,
         HELPER_HOSTS_CHANGED},
        {"an empty text", "", HELPER_HOSTS_CHANGED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is reset before each case, so every text is compared with the same current
        // lines.
        testing::write_file(targets_.hosts_file, USER_LINES);
        Fd fd = input(c.text);

        EXPECT_EQ(write_hosts(fd.get()), c.status);

        EXPECT_EQ(testing::read_file(targets_.hosts_file),
                  c.status == HELPER_DONE ? USER_LINES + BLOCKED : USER_LINES);
        expect_nothing_beside_hosts();
    }
}

// Two users with the rule on one machine: the helper run by one of them
// changes that user's sections only. Another user's section stays byte for
// byte, in its place; a text that alters or drops it changes nothing.
TEST_F(WriteHelperTest, AUserChangesOnlyTheirOwnSections)
{
    constexpr uid_t OTHER = 1001;
    // Marker lines tagged with owner_tag; the untagged BLOCKED section is not used here.
    const auto section = [](uid_t owner, const std::string& name) {
        return std::string(engine::PERMANENT_START) + engine::owner_tag(owner) + "\n0.0.0.0 " +
               name + "\n" + std::string(engine::PERMANENT_END) + engine::owner_tag(owner) + "\n";
    };
    // Before each case the other user's section comes first, then nobody's.
    const std::string before = USER_LINES + section(OTHER, "b.example") + section(NOBODY, "a.example");
    struct Case {
        const char* name;
        uid_t caller;
        std::string text;
        int status;
        std::string after;
    } cases[] = {
        {"nobody changes their own names", NOBODY,
         USER_LINES + section(OTHER, "b.example") + section(NOBODY, "c.example"), HELPER_DONE,
         USER_LINES + section(OTHER, "b.example") + section(NOBODY, "c.example")},
        {"the other user changes theirs", OTHER,
         USER_LINES + section(OTHER, "d.example") + section(NOBODY, "a.example"), HELPER_DONE,
         USER_LINES + section(NOBODY, "a.example") + section(OTHER, "d.example")},
        {"nobody changes the other's names", NOBODY,
         USER_LINES + section(OTHER, "d.example") + section(NOBODY, "a.example"),
         HELPER_HOSTS_CHANGED, before},
        {"nobody drops the other's section", NOBODY, USER_LINES + section(NOBODY, "a.example"),
         HELPER_HOSTS_CHANGED, before},
        {"the other drops nobody's section", OTHER, USER_LINES + section(OTHER, "b.example"),
         HELPER_HOSTS_CHANGED, before},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(targets_.hosts_file, before);
        Fd fd = input(c.text);

        EXPECT_EQ(write_hosts(fd.get(), c.caller), c.status);

        EXPECT_EQ(testing::read_file(targets_.hosts_file), c.after);
        expect_nothing_beside_hosts();
    }
}

// Standard input is whatever the caller made it: only a regular file or a pipe
// of a bounded size is read, and a pipe only until the deadline, so that no
// device, FIFO or huge sparse file can keep the helper reading or fill memory.
TEST_F(WriteHelperTest, ReadsOnlyAFileOrAPipeOfBoundedSizeInBoundedTime)
{
    // Each kind builds a different standard input for the helper.
    enum class Kind { SparseFile, Device, SilentFifo, Directory, Pipe, EndlessPipe };
    struct Case {
        const char* name;
        Kind kind;
        int status;
    } cases[] = {
        {"a sparse file one byte over the limit", Kind::SparseFile, HELPER_REFUSED},
        {"/dev/zero", Kind::Device, HELPER_REFUSED},
        {"a FIFO whose writer never writes", Kind::SilentFifo, HELPER_REFUSED},
        {"a directory", Kind::Directory, HELPER_REFUSED},
        {"a pipe bringing the text", Kind::Pipe, HELPER_DONE},
        {"a pipe bringing more than the limit", Kind::EndlessPipe, HELPER_REFUSED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(targets_.hosts_file, USER_LINES);
        int status = -1;
        switch (c.kind) {
        case Kind::SparseFile: {
            const fs::path file = dir_.path() / "sparse";
            testing::write_file(file, USER_LINES + BLOCKED);
            // truncate grows the file to one byte over the limit with a hole, so only its size,
            // not its short real text, gets it refused.
            ASSERT_EQ(truncate(file.c_str(), static_cast<off_t>(HOSTS_TEXT_LIMIT + 1)), 0);
            Fd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
            status = write_hosts(fd.get());
            break;
        }
        case Kind::Device: {
            // /dev/zero never ends, so only a bound on what is read stops the helper.
            Fd fd(open("/dev/zero", O_RDONLY | O_CLOEXEC));
            status = write_hosts(fd.get());
            break;
        }
        case Kind::SilentFifo: {
            const fs::path fifo = dir_.path() / "fifo";
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            // Opened read-write, the FIFO's open does not block and a writer stays present, so
            // reads never reach end of file; only the input deadline ends them.
            Fd fd(open(fifo.c_str(), O_RDWR | O_CLOEXEC));  // a writer stays, silent
            status = write_hosts(fd.get());
            fs::remove(fifo);
            break;
        }
        case Kind::Directory: {
            Fd fd(open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            status = write_hosts(fd.get());
            break;
        }
        case Kind::Pipe:
        case Kind::EndlessPipe: {
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            // With SIGPIPE ignored a write to the closed pipe fails with EPIPE instead of ending
            // the test process.
            signal(SIGPIPE, SIG_IGN);  // the endless writer learns of the end by EPIPE
            const bool endless = c.kind == Kind::EndlessPipe;
            std::thread writer([&, write_end = ends[1]] {
                const std::string text = USER_LINES + BLOCKED;
                if (!endless) {
                    (void)!write(write_end, text.data(), text.size());
                } else {
                    // 1 MiB blocks are written until a write fails, far past the limit.
                    const std::string block(1 << 20, '#');
                    while (write(write_end, block.data(), block.size()) > 0) {
                    }
                }
                close(write_end);
            });
            // The long deadline makes the endless pipe fail on size, not time, and lets the short
            // text arrive whole.
            targets_.input_deadline = std::chrono::seconds(60);  // the whole text comes
            status = write_hosts(ends[0]);
            targets_.input_deadline = std::chrono::milliseconds(300);
            // The read end is closed before join: the writer's next write then fails and its loop
            // ends; joining first would wait forever.
            close(ends[0]);  // ends the endless writer
            writer.join();
            break;
        }
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(testing::read_file(targets_.hosts_file),
                  c.status == HELPER_DONE ? USER_LINES + BLOCKED : USER_LINES);
    }
}

// Written as the program writes it as root: only the bytes change. A link stays
// a link to the file it named, and the file keeps its mode and owner.
TEST_F(WriteHelperTest, ReplacesOnlyTheBytesKeepingLinkModeAndOwner)
{
    struct Case {
        const char* what;
        bool linked;
        mode_t mode;
        bool nobodys;
    } cases[] = {
        {"a file of mode 0640", false, 0640, false},
        {"a link to the file", true, 0644, false},
        {"nobody's file", false, 0644, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // chown to another user needs root, so this case runs only as root.
        if (c.nobodys && geteuid() != 0) continue;  // only root gives files away
        testing::TempDir dir;
        // The real file lives in its own directory; in the linked case the target is a symlink
        // elsewhere naming it.
        const fs::path real = dir.path() / "etc-real" / "hosts";
        fs::create_directories(real.parent_path());
        testing::write_file(real, USER_LINES);
        ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
        if (c.nobodys) {
            ASSERT_EQ(chown(real.c_str(), NOBODY, NOBODY), 0);
        }
        targets_.hosts_file = real;
        if (c.linked) {
            targets_.hosts_file = dir.path() / "etc" / "hosts";
            fs::create_directories(targets_.hosts_file.parent_path());
            fs::create_symlink(real, targets_.hosts_file);
        }
        struct stat before {};
        ASSERT_EQ(stat(real.c_str(), &before), 0);
        Fd fd = input(USER_LINES + BLOCKED);

        ASSERT_EQ(write_hosts(fd.get()), HELPER_DONE);

        // After the write the target is still a link when it was one, so the link itself was not
        // replaced.
        EXPECT_EQ(fs::is_symlink(targets_.hosts_file), c.linked);
        EXPECT_EQ(testing::read_file(real), USER_LINES + BLOCKED);
        struct stat after {};
        ASSERT_EQ(stat(real.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        // The real file's directory holds only the file: no temporary copy stays beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()),
                  1);
    }
}

std::string user_section(uid_t owner, const std::string& name)
{
    return std::string(engine::PERMANENT_START) + engine::owner_tag(owner) + "\n0.0.0.0 " + name +
           "\n" + std::string(engine::PERMANENT_END) + engine::owner_tag(owner) + "\n";
}

// The text with `owner`'s sections (as user_section makes them) taken out.
std::string without_sections_of(const std::string& text, uid_t owner)
{
    const std::string start = std::string(engine::PERMANENT_START) + engine::owner_tag(owner);
    const std::string end = std::string(engine::PERMANENT_END) + engine::owner_tag(owner);
    std::istringstream lines(text);
    std::string kept;
    bool inside = false;
    // inside is set before the keep test and cleared after it, so both marker lines are dropped
    // with what lies between; lines of other owners' sections stay.
    for (std::string line; std::getline(lines, line);) {
        if (line == start) inside = true;
        if (!inside) kept += line + "\n";
        if (line == end) inside = false;
    }
    return kept;
}

// The user's lines, then whole sections as user_section makes them: nothing
// cut short, nothing empty.
bool is_whole(const std::string& text)
{
    // An empty or cut file fails here, as it no longer starts with the user's lines or end with a
    // newline.
    if (!text.starts_with(USER_LINES) || !text.ends_with("\n")) return false;
    std::istringstream lines(text.substr(USER_LINES.size()));
    std::vector<std::string> rest;
    for (std::string line; std::getline(lines, line);) rest.push_back(line);
    // Each section is exactly three lines, so any other count means a cut or extra line.
    if (rest.size() % 3 != 0) return false;
    for (size_t i = 0; i < rest.size(); i += 3) {
        // The start line must be a marker with an owner and match that owner exactly; the end
        // marker must carry the same owner.
        const auto owner = engine::marker_owner(rest[i]);
        if (!owner || rest[i] != std::string(engine::PERMANENT_START) + engine::owner_tag(owner) ||
            !rest[i + 1].starts_with("0.0.0.0 ") ||
            rest[i + 2] != std::string(engine::PERMANENT_END) + engine::owner_tag(owner))
            return false;
    }
    return true;
}

// Several users' programs run the helper at the same moment (or one user
// starts runs over one another), and the program running as root may write
// the file itself meanwhile: each write that says it was made leaves its
// section in the file, until its writer changes it again, and the file is
// whole whenever anyone reads it.
TEST_F(WriteHelperTest, WritesAtOnceEachKeepTheirChangeAndNeverLeaveAShortFile)
{
    struct Case {
        const char* name;
        int helper_users;
        bool root_program;
    } cases[] = {
        {"four users' helper runs", 4, false},
        {"three users' helper runs and root's own program", 3, true},
    };
    // Each writer writes 25 names, retrying each up to 10000 times.
    constexpr int ROUNDS = 25;
    constexpr int ATTEMPTS = 10000;
    // The long lock wait means a run that gives up shows a stuck lock, not a loaded machine.
    targets_.lock_deadline = std::chrono::seconds(120);  // a busy machine, not a stuck run
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::write_file(targets_.hosts_file, USER_LINES);
        // Root's program, whose sections are tagged with uid 0, writes as the
        // hosts worker does: the whole text, made from the file as it read it.
        platform::linux_desktop::LinuxHostsPaths root_paths;
        root_paths.hosts_file = targets_.hosts_file;
        root_paths.write_lock = targets_.lock_file;
        root_paths.temp_dir = dir_.path() / "private";
        root_paths.resolved_dir = dir_.path() / "resolve";
        root_paths.nscd_socket = dir_.path() / "nscd-socket";
        RecordingProcessRunner root_runner;
        auto root_program = platform::linux_desktop::make_linux_hosts_access(
            root_runner, root_paths, "root", platform::linux_desktop::HostsPrivilege::Root);

        const int writers = c.helper_users + (c.root_program ? 1 : 0);
        std::atomic<int> done{0}, lost{0}, broken{0}, refused{0}, gave_up{0};
        std::vector<std::string> last(static_cast<size_t>(writers));
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            // The root writer, when there is one, takes the last index.
            const bool is_root = w == c.helper_users;
            // Helper callers are uids 2001 and up; root's sections are tagged with uid 0.
            const uid_t caller = is_root ? 0 : static_cast<uid_t>(2001 + w);
            threads.emplace_back([&, w, is_root, caller] {
                // One write of the caller's section named `name`: done, or
                // whether to try again.
                const auto write_once = [&](const std::string& name) -> int {
                    // The stamp is taken before the read, so any change after it, even one the
                    // read already saw, makes root's write report HOSTS_CHANGED instead of
                    // overwriting it.
                    const auto stamp = stamp_of_path(targets_.hosts_file);
                    const std::string current = testing::read_file(targets_.hosts_file);
                    // Every read by any writer must find a whole file.
                    if (!is_whole(current)) ++broken;
                    const std::string text =
                        without_sections_of(current, caller) + user_section(caller, name);
                    if (is_root) {
                        // Without a stamp root cannot write; this is counted as a refusal.
                        if (!stamp) return HELPER_REFUSED;
                        auto written = root_program->write_hosts_file(text, *stamp);
                        if (written) return HELPER_DONE;
                        // Only HOSTS_CHANGED becomes a retry; any other error counts as refused.
                        return written.error().code == platform::HOSTS_CHANGED
                                   ? HELPER_HOSTS_CHANGED
                                   : HELPER_REFUSED;
                    }
                    int ends[2];
                    if (pipe2(ends, O_CLOEXEC) != 0) return HELPER_REFUSED;
                    Fd read_end(ends[0]);
                    (void)!write(ends[1], text.data(), text.size());  // far below a pipe's buffer
                    close(ends[1]);
                    RecordingProcessRunner runner;
                    return run_hosts_write_helper(runner, {"write-hosts"}, caller, read_end.get(),
                                                  targets_);
                };
                for (int round = 0; round < ROUNDS; ++round) {
                    const std::string name =
                        "r" + std::to_string(round) + "-u" + std::to_string(caller) + ".example";
                    int attempt = 0;
                    for (; attempt < ATTEMPTS; ++attempt) {
                        const int status = write_once(name);
                        // A write that lost the race is retried with a fresh read and is not
                        // counted.
                        if (status == HELPER_HOSTS_CHANGED) continue;  // another came first
                        if (status != HELPER_DONE) {
                            ++refused;
                            continue;
                        }
                        ++done;
                        last[static_cast<size_t>(w)] = name;
                        // Until this writer writes again, every other keeps the section.
                        if (testing::read_file(targets_.hosts_file)
                                .find("0.0.0.0 " + name + "\n") == std::string::npos)
                            ++lost;
                        break;
                    }
                    // attempt reaches ATTEMPTS only when no try succeeded.
                    if (attempt == ATTEMPTS) ++gave_up;
                }
            });
        }
        for (auto& thread : threads) thread.join();

        EXPECT_EQ(lost.load(), 0) << "of " << done.load() << " writes that said they were made";
        EXPECT_EQ(broken.load(), 0) << "reads of an empty or cut file";
        EXPECT_EQ(refused.load(), 0);
        EXPECT_EQ(gave_up.load(), 0);
        const std::string final_text = testing::read_file(targets_.hosts_file);
        EXPECT_TRUE(is_whole(final_text)) << final_text;
        // Each writer's last name is that of round 24, and its whole section is in the final file.
        for (int w = 0; w < writers; ++w) {
            const uid_t caller = w == c.helper_users ? 0 : static_cast<uid_t>(2001 + w);
            const std::string name =
                "r" + std::to_string(ROUNDS - 1) + "-u" + std::to_string(caller) + ".example";
            EXPECT_EQ(last[static_cast<size_t>(w)], name);
            EXPECT_NE(final_text.find(user_section(caller, name)), std::string::npos) << name;
        }
        // Root's program started no process while writing.
        EXPECT_TRUE(root_runner.calls().empty());
        expect_nothing_beside_hosts();
    }
}

// The lock is the helper's own: a run waits for another one only until its
// deadline, then writes nothing; and whatever sits at the lock's name that
// someone else could open, hold or point elsewhere makes it refuse at once.
TEST_F(WriteHelperTest, WritesOnlyUnderItsOwnLockAndGivesUpWhenItStaysTaken)
{
    enum class Kind { Held, Link, Fifo, OpenToOthers, OthersFile, HardLink };
    struct Case {
        const char* name;
        Kind kind;
    } cases[] = {
        {"another run holds the lock", Kind::Held},
        {"a link at the lock's name", Kind::Link},
        {"a FIFO at the lock's name", Kind::Fifo},
        {"a lock file others may open", Kind::OpenToOthers},
        {"another user's lock file", Kind::OthersFile},
        {"a second name of a file elsewhere", Kind::HardLink},
    };
    const fs::path elsewhere = dir_.path() / "elsewhere";
    // A short wait makes the held-lock case give up quickly.
    targets_.lock_deadline = std::chrono::milliseconds(200);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == Kind::OthersFile && geteuid() != 0) continue;  // only root gives files away
        testing::write_file(targets_.hosts_file, USER_LINES);
        testing::write_file(elsewhere, "untouched\n");
        ASSERT_EQ(chmod(elsewhere.c_str(), 0600), 0);
        // Each case starts with nothing at the lock's name.
        fs::remove(targets_.lock_file);
        std::optional<Fd> holder;
        switch (c.kind) {
        case Kind::Held:
            // The descriptor holds an exclusive flock until holder is destroyed at the end of the
            // iteration.
            holder.emplace(open(targets_.lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_EQ(flock(holder->get(), LOCK_EX | LOCK_NB), 0);
            break;
        case Kind::Link:
            fs::create_symlink(elsewhere, targets_.lock_file);
            break;
        case Kind::Fifo:
            ASSERT_EQ(mkfifo(targets_.lock_file.c_str(), 0600), 0);
            break;
        case Kind::OpenToOthers:
            testing::write_file(targets_.lock_file, "");
            // A lock file readable by others counts against it, even though it is a plain file of
            // the right owner.
            ASSERT_EQ(chmod(targets_.lock_file.c_str(), 0644), 0);
            break;
        case Kind::OthersFile:
            testing::write_file(targets_.lock_file, "");
            ASSERT_EQ(chmod(targets_.lock_file.c_str(), 0600), 0);
            ASSERT_EQ(chown(targets_.lock_file.c_str(), NOBODY, NOBODY), 0);
            break;
        case Kind::HardLink:
            // A second name of elsewhere: the lock name is a regular file, but one shared with
            // another path.
            fs::create_hard_link(elsewhere, targets_.lock_file);
            break;
        }
        Fd fd = input(USER_LINES + BLOCKED);

        EXPECT_EQ(write_hosts(fd.get()), HELPER_REFUSED);
        RecordingProcessRunner runner;
        // install-rule, with no input descriptor, is refused in the same cases, so it waits on the
        // same lock.
        EXPECT_EQ(run_hosts_write_helper(runner, {"install-rule"}, geteuid(), -1, targets_),
                  HELPER_REFUSED);

        EXPECT_TRUE(runner.calls().empty());
        EXPECT_TRUE(fs::is_empty(targets_.rule_dir));
        EXPECT_EQ(testing::read_file(targets_.hosts_file), USER_LINES);
        // Whatever the lock name pointed to keeps its content and mode.
        EXPECT_EQ(testing::read_file(elsewhere), "untouched\n");
        EXPECT_EQ(mode_of(elsewhere), 0600u);
        expect_nothing_beside_hosts();
    }
    // Once the lock is free the next run writes.
    fs::remove(targets_.lock_file);
    Fd fd = input(USER_LINES + BLOCKED);
    EXPECT_EQ(write_hosts(fd.get()), HELPER_DONE);
    EXPECT_EQ(testing::read_file(targets_.hosts_file), USER_LINES + BLOCKED);
    // With nothing at its name, the helper creates the lock file itself with mode 0600.
    EXPECT_EQ(mode_of(targets_.lock_file), 0600u);
}

// The rule is the helper's own for the caller, in the caller's own file, and
// the machine's visudo checks it before sudo could read it.
TEST_F(WriteHelperTest, InstallsTheCallersOwnRuleOnlyWhenVisudoPassesIt)
{
    if (access("/usr/sbin/visudo", X_OK) != 0) GTEST_SKIP() << "visudo is not installed";
    const uid_t me = geteuid();
    const passwd* entry = getpwuid(me);
    ASSERT_NE(entry, nullptr);
    // The rule line expected for the current user and the helper path set in the fixture.
    auto expected =
        platform::linux_desktop::sudoers_helper_rule_line(entry->pw_name, targets_.helper);
    ASSERT_OK(expected);
    // The rule's file is named for the caller's uid, so each user has a file of their own.
    const fs::path rule = targets_.rule_dir / ("tamsel-" + std::to_string(me));
    // A link planted at the name the rule is staged under is not followed.
    const fs::path elsewhere = dir_.path() / "elsewhere";
    testing::write_file(elsewhere, "untouched\n");
    // A symlink sits at the staging name before the install runs.
    fs::create_symlink(elsewhere, targets_.rule_dir / (".tamsel-" + std::to_string(me) + ".new"));

    // A real runner, so the machine's visudo actually checks the staged rule.
    auto real = platform::linux_desktop::make_linux_process_runner();
    ASSERT_EQ(run_hosts_write_helper(*real, {"install-rule"}, me, -1, targets_), HELPER_DONE);
    EXPECT_EQ(testing::read_file(rule), *expected);
    EXPECT_EQ(mode_of(rule), 0440u);
    EXPECT_EQ(testing::read_file(elsewhere), "untouched\n");
    // Only the rule is left in the directory: the staging name no longer exists.
    EXPECT_EQ(std::distance(fs::directory_iterator(targets_.rule_dir), fs::directory_iterator()), 1);

    fs::remove(rule);
    RecordingProcessRunner refusing;
    // Every process started answers exit status 1, as visudo does on a rule it rejects.
    refusing.set_responder([](const std::vector<std::string>&) -> Result<ProcessOutcome> {
        return ProcessOutcome{1, "parse error\n"};
    });
    EXPECT_EQ(run_hosts_write_helper(refusing, {"install-rule"}, me, -1, targets_), HELPER_REFUSED);
    // visudo is the single process started, and a rule it rejects is not left behind.
    ASSERT_EQ(refusing.calls().size(), 1u);
    EXPECT_EQ(refusing.calls()[0][0], "/usr/sbin/visudo");
    EXPECT_TRUE(fs::is_empty(targets_.rule_dir));
}

TEST_F(WriteHelperTest, AnyOtherCommandLineIsRefused)
{
    // No command, an extra argument, an unknown command, an empty argument: each gives
    // HELPER_USAGE before any input is read or any file touched.
    const std::vector<std::string> lines[] = {
        {}, {"write-hosts", "/tmp/x"}, {"install-rule", "/tmp/x"}, {"remove"}, {"write-hosts", ""}};
    for (const auto& line : lines) {
        RecordingProcessRunner runner;
        Fd fd = input(USER_LINES + BLOCKED);
        EXPECT_EQ(run_hosts_write_helper(runner, line, NOBODY, fd.get(), targets_), HELPER_USAGE);
        EXPECT_EQ(testing::read_file(targets_.hosts_file), USER_LINES);
        EXPECT_TRUE(fs::is_empty(targets_.rule_dir));
        EXPECT_TRUE(runner.calls().empty());
    }
}

// sudo always sets SUDO_UID and pkexec clears the environment: the caller is
// sudo's when it is there, pkexec's only without it.
TEST(WriteHelperCaller, SudosUserFirstThenPkexecsAndOnlyPlainNumbers)
{
    struct Case {
        const char* sudo_uid;
        const char* pkexec_uid;
        // Only plain decimal numbers are taken: an empty SUDO_UID gives no caller even with
        // PKEXEC_UID set, and 4294967295, the largest 32-bit value, is refused like -1 and like a
        // number too large for any uid.
        std::optional<uid_t> caller;
    } cases[] = {
        {"1000", nullptr, 1000},
        {nullptr, "1001", 1001},
        {"1000", "0", 1000},
        {"1000", "1001", 1000},
        {nullptr, nullptr, std::nullopt},
        {"", "1001", std::nullopt},
        {"10x", nullptr, std::nullopt},
        {"-1", nullptr, std::nullopt},
        {"4294967295", nullptr, std::nullopt},
        {"99999999999999999999", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sudo_uid ? c.sudo_uid : "(none)") + " / " +
                     (c.pkexec_uid ? c.pkexec_uid : "(none)"));
        EXPECT_EQ(helper_caller(c.sudo_uid, c.pkexec_uid), c.caller);
    }
}

}  // namespace
}  // namespace tamsel
