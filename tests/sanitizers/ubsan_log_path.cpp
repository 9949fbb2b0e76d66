// Linked into every program of a build with UndefinedBehaviorSanitizer, so that
// its reports go to the log_path of UBSAN_OPTIONS like the other sanitizers'.
//
// GCC links UndefinedBehaviorSanitizer as a runtime of its own (libubsan) beside
// AddressSanitizer's (libasan), each with its own copy of the common code and its
// own report file. Both export __sanitizer_set_report_path, and libubsan's start
// hands its log_path over through that exported name, which the dynamic linker
// binds to libasan's copy (loaded first). So only libasan's report file learnt
// the path, and every UndefinedBehaviorSanitizer report went to standard error,
// where a test that starts the program may never look. This hands the path to
// libubsan's own copy, found through the library that holds its handlers. With a
// single runtime (UndefinedBehaviorSanitizer alone, or a combined one) both
// names are the same function and nothing is done.

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The last log_path=... of a sanitizer's option string: options are separated
// by blanks, ':' or ','. Quoted values are not used by the build's options.
std::string log_path_option(const char* options)
{
    static const char KEY[] = "log_path=";
    std::string path;
    const char* p = options;
    while (*p) {
        while (*p && std::strchr(" \t\r\n:,", *p)) ++p;
        size_t len = std::strcspn(p, " \t\r\n:,");
        if (std::strncmp(p, KEY, sizeof KEY - 1) == 0)
            path.assign(p + sizeof KEY - 1, len - (sizeof KEY - 1));
        p += len;
    }
    return path;
}

using SetReportPath = void (*)(const char*);

// Before the program's own static initialisers, which could already report.
__attribute__((constructor(101))) void give_ubsan_its_log_path()
{
    const char* options = std::getenv("UBSAN_OPTIONS");
    if (!options) return;
    std::string path = log_path_option(options);
    if (path.empty()) return;

    void* handler = dlsym(RTLD_DEFAULT, "__ubsan_handle_add_overflow");
    Dl_info where{};
    if (!handler || !dladdr(handler, &where) || !where.dli_fname) return;
    void* ubsan = dlopen(where.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!ubsan) return;
    auto own = reinterpret_cast<SetReportPath>(dlsym(ubsan, "__sanitizer_set_report_path"));
    auto bound = reinterpret_cast<SetReportPath>(dlsym(RTLD_DEFAULT, "__sanitizer_set_report_path"));
    if (own && own != bound) own(path.c_str());
    dlclose(ubsan);
}

}  // namespace
