// Undefined behaviour on purpose, for the check that UndefinedBehaviorSanitizer's
// reports reach the report files (ubsan_log_path_test.sh):
//   overflow  a signed addition past the int range
//   vptr      a member call through a pointer to an object of another class
//   started   starts this program again (fork and exec) for `overflow` and
//             prints how that child ended
// Built only with the sanitizers.

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

struct Shown {
    virtual ~Shown() = default;
    int value() const { return 1; }
};

struct Other {
    virtual ~Other() = default;
};

int add_one(int n)
{
    return n + 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "overflow") == 0) {
        volatile int largest = INT_MAX;
        std::printf("%d\n", add_one(largest));
    } else if (std::strcmp(mode, "vptr") == 0) {
        Other other;
        Other* volatile address = &other;
        std::printf("%d\n", reinterpret_cast<Shown*>(address)->value());
    } else if (std::strcmp(mode, "started") == 0) {
        std::fflush(stdout);
        pid_t child = fork();
        if (child == 0) {
            char overflow[] = "overflow";
            char* child_argv[] = {argv[0], overflow, nullptr};
            execv(argv[0], child_argv);
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return 2;
        std::printf("child ended: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    } else {
        std::fprintf(stderr, "usage: %s overflow|vptr|started\n", argv[0]);
        return 2;
    }
    return 0;
}
