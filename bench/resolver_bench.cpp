// What a long hosts file costs every program on the machine: glibc's "files"
// source reads the whole of /etc/hosts for each lookup of a name it does not
// hold. Times getaddrinfo with three hosts files, each mounted over /etc/hosts in
// a private mount namespace (with "hosts: files" as the only source, so no
// lookup leaves the machine). Needs root.
//
//   resolver_bench [adult-hosts file]

#include <netdb.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* DEFAULT_HOSTS =
    "127.0.0.1\tlocalhost\n127.0.1.1\tworkstation\n\n"
    "# The following lines are desirable for IPv6 capable hosts\n"
    "::1     localhost ip6-localhost ip6-loopback\nff02::1 ip6-allnodes\nff02::2 ip6-allrouters\n";

double cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

struct Cost {
    double wall = 0;  // seconds per call
    double cpu = 0;   // seconds of this process's processor time per call
};

// Mean cost of a getaddrinfo of `name`, over at least a second and 5 calls.
Cost cost_per_lookup(const char* name)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    int calls = 0;
    const double cpu_start = cpu_seconds();
    const auto start = Clock::now();
    while (calls < 5 || Clock::now() - start < std::chrono::seconds(1)) {
        addrinfo* result = nullptr;
        if (getaddrinfo(name, nullptr, &hints, &result) == 0) freeaddrinfo(result);
        ++calls;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return Cost{wall / calls, (cpu_seconds() - cpu_start) / calls};
}

std::string figure(double seconds)
{
    char text[32];
    if (seconds < 1e-3)
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    return text;
}

// Times the lookups with `hosts` mounted over /etc/hosts, in a child of its own.
void measure(const char* label, const fs::path& hosts, const fs::path& nsswitch, size_t lines)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0 ||
            mount(nsswitch.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0) {
            std::perror("mount namespace");
            _exit(1);
        }
        const Cost absent = cost_per_lookup("not-in-the-file.example");
        const Cost first = cost_per_lookup("localhost");
        std::printf("%-28s %8zu lines | absent name %9s (cpu %9s) | localhost %9s (cpu %9s)\n",
                    label, lines, figure(absent.wall).c_str(), figure(absent.cpu).c_str(),
                    figure(first.wall).c_str(), figure(first.cpu).c_str());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

size_t count_lines(const fs::path& file)
{
    std::ifstream in(file);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (geteuid() != 0) {
        std::fprintf(stderr, "resolver_bench needs root (mount namespaces)\n");
        return 1;
    }
    const fs::path adult = argc > 1 ? fs::path(argv[1]) : fs::path(TAMSEL_ADULT_HOSTS);
    const fs::path dir = fs::temp_directory_path() / ("resolver_bench." + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "nsswitch.conf") << "hosts: files\n";

    std::ofstream(dir / "default") << DEFAULT_HOSTS;
    {
        std::ofstream out(dir / "adult");
        out << DEFAULT_HOSTS << "# tamsel permanent\n";
        std::ifstream in(adult);
        out << in.rdbuf();
        out << "# tamsel end\n";
    }
    {
        std::ofstream out(dir / "million");
        out << DEFAULT_HOSTS;
        for (int i = 0; i < 1'000'000; ++i) out << "0.0.0.0 blocked" << i << ".example\n";
    }
    std::printf("getaddrinfo through glibc's files source (mean per call):\n");
    measure("default hosts file", dir / "default", dir / "nsswitch.conf",
            count_lines(dir / "default"));
    measure("with the adult-site section", dir / "adult", dir / "nsswitch.conf",
            count_lines(dir / "adult"));
    measure("with 1M blocked domains", dir / "million", dir / "nsswitch.conf",
            count_lines(dir / "million"));
    fs::remove_all(dir);
    return 0;
}
