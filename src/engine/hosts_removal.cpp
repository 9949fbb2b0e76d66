/*
 * Reads the whole hosts file, strips the managed sections and rewrites the file only when
 * something was removed. Equal sizes mean no section was found, because removal only drops bytes.
 */
#include "engine/hosts_removal.hpp"

#include "base/file_read.hpp"
#include "base/file_rewrite.hpp"
#include "base/try.hpp"
#include "engine/hosts_markers.hpp"

namespace tamsel::engine {

Result<bool> remove_sections_from_hosts_file(const std::filesystem::path& hosts)
{
    const std::string text = TAMSEL_TRY(read_whole_file(hosts));
    const std::string kept = remove_managed_sections(text);
    if (kept.size() == text.size()) return false;
    TAMSEL_TRY(rewrite_file(hosts, kept));
    return true;
}

}  // namespace tamsel::engine
