/*
 * Exercises the file replacement and reading helpers against real files in a temporary directory.
 * replace_file puts new bytes at the target by renaming over it. replace_file_or_copy_into also
 * copies into a target that cannot be renamed over, and every failure must leave the target
 * unchanged and no temporary file behind. The readers read_whole_file, read_whole_file_padded and
 * read_file_in_pieces are checked for their error codes on missing files, directories and
 * non-regular files. write_all is driven through a slow pipe under repeated signals, and the
 * bind-mount case runs in a forked child with its own mount namespace.
 */
#include "base/file_replace.hpp"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "base/file_read.hpp"
#include "support/testing.hpp"

namespace tamsel {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Gives 0 when stat fails; callers compare inodes to tell a file renamed into place from one
// written in place.
ino_t inode_of(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(FileReplace, ReplacesThroughAFreshFileNeverThroughAPlantedLink)
{
    TempDir dir;
    const fs::path target = dir.path() / "target";
    const fs::path temp = dir.path() / ".target.tmp";
    write_file(target, "old");
    write_file(dir.path() / "victim", "precious");
    // The symlink planted at the temporary name must be replaced, not followed. The victim keeps
    // its text, the target gets a new inode, and the temporary name is gone afterwards.
    fs::create_symlink(dir.path() / "victim", temp);
    const ino_t before = inode_of(target);

    ASSERT_OK(replace_file(target, temp, "new", 0644));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_NE(inode_of(target), before);
    EXPECT_EQ(read_file(dir.path() / "victim"), "precious");
    EXPECT_FALSE(fs::exists(temp));
}

TEST(FileReplace, AFailedWriteLeavesTheTargetAlone)
{
    TempDir dir;
    const fs::path target = dir.path() / "target";
    write_file(target, "old");
    // A directory at the temporary name cannot be removed as a stale file.
    fs::create_directory(dir.path() / "temp");
    // The file inside keeps the directory from being removed as an empty one, so both replacement
    // calls must fail without touching the target.
    write_file(dir.path() / "temp" / "x", "");
    EXPECT_FALSE(replace_file(target, dir.path() / "temp", "new", 0644));
    EXPECT_FALSE(replace_file_or_copy_into(target, dir.path() / "temp", "new", 0644));
    EXPECT_EQ(read_file(target), "old");
}

// A temporary file left by a failed replacement would take space on a disk that
// may be full already: every failure after it was made removes it at once.
TEST(FileReplace, AFailedReplacementRemovesItsTemporaryFileAtOnce)
{
    TempDir dir;
    const fs::path temp = dir.path() / "temp";
    const fs::path target_dir = dir.path() / "target_dir";
    // Renaming a file onto a directory fails, so the first two cases fail at the rename, after
    // their temporary file was written.
    fs::create_directories(target_dir / "held");  // a rename cannot replace it
    const fs::path target = dir.path() / "target";
    write_file(target, "old");
    ReplaceOptions refused;
    // The before_rename hook refuses the last step, so the third case fails with the temporary
    // file written and the target still holding its old text.
    refused.before_rename = [] { return Result<void>(fail("changed", "changed meanwhile")); };
    struct Case {
        const char* what;
        std::function<Result<void>()> replace;
    } cases[] = {
        {"rename refused", [&] { return replace_file(target_dir, temp, "new", 0644); }},
        {"rename refused, no copy",
         [&] { return replace_file_or_copy_into(target_dir, temp, "new", 0644); }},
        {"last look refused",
         [&] { return replace_file_or_copy_into(target, temp, "new", refused); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.replace());
        // Each failure path must have removed the temporary file by the time the call returns.
        EXPECT_FALSE(fs::exists(temp));
    }
    EXPECT_EQ(read_file(target), "old");
}

TEST(FileRead, AFifoOrADeviceIsRefusedWithoutWaiting)
{
    TempDir dir;
    const fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a fifo for reading blocks until a writer appears, and /dev/zero never ends. Both
    // must be refused by file type, with the same message from each reader.
    for (const fs::path& path : {fifo, fs::path("/dev/zero")}) {
        SCOPED_TRACE(path);
        auto whole = read_whole_file(path);
        ASSERT_FALSE(whole);
        EXPECT_EQ(whole.error().message, path.string() + ": not a regular file");
        auto pieces = read_file_in_pieces(path, [](std::string_view) { return true; });
        ASSERT_FALSE(pieces);
        EXPECT_EQ(pieces.error().message, path.string() + ": not a regular file");
    }
}

TEST(FileRead, MissingFileHasItsOwnCode)
{
    TempDir dir;
    auto missing = read_whole_file(dir.path() / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, FILE_NOT_FOUND);
    auto directory = read_whole_file(dir.path());
    ASSERT_FALSE(directory);
    // A missing file and a directory give different codes, so callers can treat absence apart from
    // other I/O failures.
    EXPECT_EQ(directory.error().code, "io");
    write_file(dir.path() / "f", std::string(100000, 'x'));
    // Starting from a string that already holds other text, the result must still be the file's
    // bytes alone.
    auto again = read_whole_file(dir.path() / "f", std::string(10, 'y'));
    ASSERT_OK(again);
    EXPECT_EQ(*again, std::string(100000, 'x'));
}

// Read for a parser that reads past the end: every byte, then the padding zeroed.
TEST(FileRead, PaddedHoldsEveryByteFollowedByZeroedPadding)
{
    TempDir dir;
    for (const std::string& text : {std::string(), std::string("{}"), std::string(100000, 'x')}) {
        write_file(dir.path() / "f", text);
        auto read = read_whole_file_padded(dir.path() / "f", 64);
        ASSERT_OK(read);
        EXPECT_EQ(read->view(), text);
        // The 64 bytes past size must all be zero, for the empty file too.
        EXPECT_EQ(std::string_view(read->buffer.data() + read->size, 64), std::string(64, '\0'));
    }
    auto missing = read_whole_file_padded(dir.path() / "none", 64);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, FILE_NOT_FOUND);
    auto directory = read_whole_file_padded(dir.path(), 64);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().code, "io");
}

TEST(FileRead, InPiecesHandsOverEveryByteInOrderAndStopsWhenAsked)
{
    TempDir dir;
    std::string text;
    // About 200000 bytes of numbered lines, large enough that the reader hands them over in more
    // than one piece.
    for (int i = 0; text.size() < 200000; ++i) text += std::to_string(i) + "\n";
    write_file(dir.path() / "f", text);

    std::string joined;
    size_t pieces = 0;
    ASSERT_OK(read_file_in_pieces(dir.path() / "f", [&](std::string_view piece) {
        joined += piece;
        ++pieces;
        return true;
    }));
    EXPECT_EQ(joined, text);
    EXPECT_GT(pieces, 1u);

    joined.clear();
    ASSERT_OK(read_file_in_pieces(dir.path() / "f", [&](std::string_view piece) {
        joined += piece;
        // Returning false stops the read early. What arrived must be a proper prefix of the file,
        // and the call still reports success.
        return false;
    }));
    EXPECT_EQ(joined, text.substr(0, joined.size()));
    EXPECT_LT(joined.size(), text.size());

    const auto ignore = [](std::string_view) { return true; };
    auto missing = read_file_in_pieces(dir.path() / "none", ignore);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, FILE_NOT_FOUND);
    auto directory = read_file_in_pieces(dir.path(), ignore);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error().code, "io");
}

// A text in pieces lands as the pieces joined, whatever their layout: empty
// pieces, more pieces than one call takes, a large piece among small ones.
TEST(FileReplace, PiecesAreWrittenAsTheirJoinedText)
{
    const std::string large(1 << 20, 'L');
    std::vector<std::string> many;
    // Lengths cycle through 0 to 6, so every seventh piece is empty.
    for (int i = 0; i < 200; ++i)
        many.push_back(std::string(static_cast<size_t>(i % 7), 'a' + i % 26));
    const struct Layout {
        const char* name;
        std::vector<std::string_view> pieces;
    } layouts[] = {
        {"none", {}},
        {"one empty", {""}},
        {"empties around", {"", "a\n", "", "", "b\n", ""}},
        {"large among small", {"127.0.0.1 localhost\n", "\n", large, "# end\n"}},
        {"more than one call takes", {many.begin(), many.end()}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempDir dir;
        const fs::path target = dir.path() / "hosts";
        write_file(target, "old\n");
        ASSERT_OK(replace_file_or_copy_into(target, dir.path() / ".hosts.tmp",
                                            TextPieces(layout.pieces), ReplaceOptions{}));
        // Whatever the split, the target must end up holding the pieces joined, with its old text
        // gone.
        EXPECT_EQ(read_file(target), joined(layout.pieces));
    }
}

// Does nothing; installing it lets SIGUSR1 interrupt a blocked write without ending the process.
void no_op(int) {}

// A write cut short by a signal stops anywhere, in the middle of a piece too;
// the rest still follows in order. The pipe's reader is slow, so the writer
// waits in the middle of its calls and the signals cut them.
TEST(FileReplace, PiecesCutShortByASignalAreWrittenOnWhereTheyStopped)
{
    struct sigaction action {};
    action.sa_handler = no_op;  // no SA_RESTART: a waiting write comes back short
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);

    std::vector<std::string> texts;
    // Piece i is 1000 + 37·i bytes, 1,959,450 bytes over 300 pieces, far more than the pipe can
    // buffer, so the writer blocks again and again.
    for (int i = 0; i < 300; ++i) texts.push_back(std::string(1000 + i * 37, 'a' + i % 26));
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::atomic<bool> writing = true;
    const pthread_t writer = ::pthread_self();
    std::thread interrupter([&] {
        // Signals the writing thread every 200 microseconds until write_all returns, so writes are
        // cut at many different points.
        while (writing.load()) {
            ::pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<size_t>(n));
            // The pause keeps the pipe full, so the writer is usually waiting when a signal lands.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    auto written = write_all(ends[1], "pipe", TextPieces(pieces));
    // The interrupter is stopped and joined before the handler is restored; a SIGUSR1 arriving
    // under the default action would end the process.
    writing = false;
    interrupter.join();
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    ::sigaction(SIGUSR1, &before, nullptr);

    ASSERT_OK(written);
    EXPECT_EQ(received, joined(pieces));
}

// A file bind-mounted over the target cannot be renamed over (EBUSY): only
// there are the bytes copied into it. Needs root and mount namespaces.
TEST(FileReplace, ABindMountedTargetIsWrittenInPlace)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root and mount namespaces";
    TempDir dir;
    const fs::path target = dir.path() / "target";
    const fs::path source = dir.path() / "mounted";
    write_file(target, "old");
    write_file(source, "old");
    // The mount is made in a forked child with its own private mount namespace, so the bind mount
    // never reaches the test process. Exit codes from 100 up mean the setup itself failed, and the
    // test is then skipped.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(100);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(101);
        if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) ::_exit(102);
        // The plain rename must fail on the mounted target, and the copying variant must then
        // succeed and write the new text through it.
        if (replace_file(target, dir.path() / ".tmp", "new", 0644)) ::_exit(1);
        if (!replace_file_or_copy_into(target, dir.path() / ".tmp", "new text", 0644)) ::_exit(2);
        ::_exit(read_file(target) == "new text" ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 200;
    if (code >= 100) GTEST_SKIP() << "mount namespaces are not available (" << code << ")";
    EXPECT_EQ(code, 0);
    // Written in place through the bind mount, the new text lands in the source file, which the
    // parent still sees.
    EXPECT_EQ(read_file(source), "new text");
    // The copy path must not leave its temporary file behind either.
    EXPECT_FALSE(fs::exists(dir.path() / ".tmp"));
}

}  // namespace
}  // namespace tamsel
