// The reference account server as a program of its own, for tests that run the
// built tamsel-sim in a browser and need an account server beside it.
//
//   tamsel-reference-server [--account EMAIL PASSWORD CENTS]...
//
// Each --account makes an account; a positive CENTS arrives as one top-up in its
// ledger. The first line of standard output is "reference-server <base url>". The
// server answers on 127.0.0.1 until SIGTERM or SIGINT, then exits with status 0.

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/reference_server.hpp"

namespace {

struct AccountArg {
    std::string email;
    std::string password;
    int64_t cents = 0;
};

bool read_args(int argc, char** argv, std::vector<AccountArg>& accounts)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg != "--account" || i + 3 >= argc) return false;
        AccountArg a{argv[i + 1], argv[i + 2], 0};
        std::string_view cents = argv[i + 3];
        auto [end, error] = std::from_chars(cents.data(), cents.data() + cents.size(), a.cents);
        if (error != std::errc() || end != cents.data() + cents.size()) return false;
        accounts.push_back(std::move(a));
        i += 3;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<AccountArg> accounts;
    if (!read_args(argc, argv, accounts)) {
        std::fprintf(stderr, "usage: %s [--account EMAIL PASSWORD CENTS]...\n", argv[0]);
        return 2;
    }

    // Blocked before the server's threads start, so only sigwait below sees them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    tamsel::testing::ReferenceServer server;
    for (const auto& a : accounts) {
        server.add_account(a.email, a.password);
        if (a.cents > 0) server.credit(a.email, "TOPUP", a.cents, "");
    }
    std::printf("reference-server %s\n", server.base_url().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
