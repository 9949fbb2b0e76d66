// tamsel-embed: writes a C++ source holding files compressed with Brotli, as a
// table of EmbeddedAsset sorted by path. Runs at build time.
//
//   tamsel-embed OUT.cpp NAMESPACE FUNCTION [--dir DIR] [--file PATH=FILE]...
//
// --dir adds every regular file below DIR as "/<path relative to DIR>"; a DIR
// that does not exist adds nothing. --file adds one file under the given path.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Input {
    std::string path;
    fs::path file;
};

bool read_file(const fs::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // Reads the whole file as raw bytes; an empty file gives an empty string and true.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool compress(const std::string& in, std::string& out)
{
    size_t size = BrotliEncoderMaxCompressedSize(in.size());
    // A bound of zero means Brotli could not compute one; the buffer then gets the input size plus
    // 1024 bytes.
    if (size == 0) size = in.size() + 1024;
    out.resize(size);
    // size goes in as the buffer's capacity and comes back as the number of bytes written.
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               in.size(), reinterpret_cast<const uint8_t*>(in.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return false;
    out.resize(size);
    return true;
}

// Octal escapes never run into the next character, unlike hexadecimal ones.
void write_literal(std::ostream& os, const std::string& bytes)
{
    os << "    \"";
    size_t column = 0;
    for (unsigned char c : bytes) {
        // Wraps before a byte once 76 columns are used; adjacent literals join, so the split adds
        // no bytes, and an escape at column 75 makes a line of 79.
        if (column >= 76) {
            os << "\"\n    \"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
            os << static_cast<char>(c);
            column += 1;
        } else {
            // Always three octal digits: byte 10 becomes \012 and 0xff becomes \377, so a
            // following digit can never lengthen the escape.
            os << '\\' << static_cast<char>('0' + ((c >> 6) & 7))
               << static_cast<char>('0' + ((c >> 3) & 7)) << static_cast<char>('0' + (c & 7));
            column += 4;
        }
    }
    os << "\"";
}

std::string escape_path(const std::string& path)
{
    std::string out;
    for (char c : path) {
        // Only quotes and backslashes are escaped; other bytes of the path are copied as they are.
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: tamsel-embed OUT.cpp NAMESPACE FUNCTION [--dir DIR] [--file PATH=FILE]...\n");
        return 2;
    }
    const fs::path out_path = argv[1];
    const std::string ns = argv[2];
    const std::string function = argv[3];
    std::map<std::string, fs::path> inputs;  // sorted by path, as the lookup needs
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option with no value after it falls to the unknown-argument branch and exits with 2.
        if (arg == "--dir" && i + 1 < argc) {
            const fs::path dir = argv[++i];
            std::error_code ec;
            // The error_code form makes a missing or unreadable DIR return false instead of
            // throwing, so it is skipped.
            if (!fs::is_directory(dir, ec)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(dir)) {
                if (!entry.is_regular_file()) continue;
                // DIR/css/app.css becomes the key /css/app.css; a later --dir or --file with the
                // same key replaces the earlier file.
                inputs["/" + fs::relative(entry.path(), dir).generic_string()] = entry.path();
            }
        } else if (arg == "--file" && i + 1 < argc) {
            const std::string options = argv[++i];
            const auto eq = options.find('=');
            // Splits at the first '=', so /app.js=build/app.js maps key /app.js to file
            // build/app.js, and FILE may itself contain '='.
            if (eq == std::string::npos || options.front() != '/') {
                std::fprintf(stderr, "tamsel-embed: --file needs /PATH=FILE, not %s\n",
                             options.c_str());
                return 2;
            }
            inputs[options.substr(0, eq)] = options.substr(eq + 1);
        } else {
            std::fprintf(stderr, "tamsel-embed: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }

    std::ostringstream os;
    os << "// Written by tamsel-embed at build time; not to be edited.\n"
       << "#include <span>\n\n#include \"base/embedded_asset.hpp\"\n\n"
       << "namespace " << ns << " {\n\nnamespace {\n\n";
    // Path and uncompressed size per asset, in map order, so row i always pairs with ASSET_i.
    std::vector<std::pair<std::string, size_t>> rows;
    size_t index = 0;
    for (const auto& [path, file] : inputs) {
        std::string bytes;
        std::string packed;
        // Any unreadable or uncompressible file ends the tool with 1 before the output is touched.
        if (!read_file(file, bytes) || !compress(bytes, packed)) {
            std::fprintf(stderr, "tamsel-embed: cannot read or compress %s\n", file.c_str());
            return 1;
        }
        os << "// " << path << ": " << bytes.size() << " bytes, " << packed.size()
           << " compressed\nconstexpr char ASSET_" << index << "[] =\n";
        write_literal(os, packed);
        // The size is emitted on its own because the compressed bytes may contain zeros and the
        // array also holds the literal's closing NUL.
        os << ";\nconstexpr size_t ASSET_" << index << "_SIZE = " << packed.size() << ";\n\n";
        rows.emplace_back(path, bytes.size());
        ++index;
    }
    os << "constexpr ::tamsel::EmbeddedAsset TABLE[] = {\n";
    for (size_t i = 0; i < rows.size(); ++i)
        os << "    {\"" << escape_path(rows[i].first) << "\", {ASSET_" << i << ", ASSET_" << i
           << "_SIZE}, " << rows[i].second << "},\n";
    // A C++ array cannot be empty, so one placeholder row fills it; the span's length of zero
    // keeps it out of view.
    if (rows.empty()) os << "    {\"\", {}, 0},\n";
    os << "};\n\n}  // namespace\n\n"
       << "std::span<const ::tamsel::EmbeddedAsset> " << function << "()\n{\n"
       << "    return std::span<const ::tamsel::EmbeddedAsset>(TABLE, " << rows.size()
       << ");\n}\n\n"
       << "}  // namespace " << ns << "\n";

    // Written only when it changed, so an unchanged page build compiles nothing.
    std::string old;
    // A missing output file fails the read and falls through to writing it.
    if (read_file(out_path, old) && old == os.str()) return 0;
    std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
    out << os.str();
    // The stream tests false if opening or writing failed, giving exit status 1.
    return out ? 0 : 1;
}
