#include "engine/hosts_removal.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "base/file_read.hpp"
#include "base/file_replace.hpp"
#include "base/try.hpp"
#include "engine/hosts_markers.hpp"

namespace tamsel::engine {

Result<bool> remove_sections_from_hosts_file(const std::filesystem::path& hosts)
{
    const std::string text = TAMSEL_TRY(read_whole_file(hosts));
    const std::string kept = remove_managed_sections(text);
    if (kept.size() == text.size()) return false;
    struct stat info {};
    if (stat(hosts.c_str(), &info) != 0) return fail(error_from_errno(hosts.string(), errno));
    std::filesystem::path temp = hosts;
    temp += ".tamsel-removal";
    TAMSEL_TRY(replace_file_or_copy_into(hosts, temp, kept, info.st_mode & 07777));
    return true;
}

}  // namespace tamsel::engine
