/*
 * Rewrites a file through replace_file_or_copy_into, acting on the file behind any link and
 * keeping its mode and owner; given a stamp, it refuses when the file changed since.
 */
#include "base/file_rewrite.hpp"

#include "base/file_replace.hpp"

namespace tamsel {

std::filesystem::path rewrite_temp_path(const std::filesystem::path& file)
{
    // "/etc/hosts" gives "/etc/.hosts.tamsel_new".
    return directory_of(file) / ("." + file.filename().string() + ".tamsel_new");
}

Result<void> rewrite_file(const std::filesystem::path& path, TextPieces text,
                          const FileStamp* expected)
{
    const std::filesystem::path target = file_behind(path);
    ReplaceOptions options = keeping_shape_of(target, 0644);
    if (expected) {
        options.before_rename = [&]() -> Result<void> {
            auto now = stamp_of_path(target);
            // A stamp that cannot be read counts as a change.
            if (now && *now == *expected) return {};
            return fail(std::string(FILE_CHANGED_SINCE_READ),
                        target.string() + ": changed while it was rewritten");
        };
    }
    return replace_file_or_copy_into(target, rewrite_temp_path(target), text, options);
}

}  // namespace tamsel
