/*
 * Writes JSON text through TextWriter, which records for each open container whether it holds
 * anything yet and whether a key was just written. before_value uses this state to place the
 * comma, line break and indent before every value. A prepared value text can be given again
 * through written() in a form, which is depth times two plus one when pretty, and continuing_array
 * reopens a finished array. ValueBuilder turns the same calls into a Value, and the to_ functions
 * run write_value into a fresh writer.
 */
#include "base/json_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace tamsel::json {

namespace {

constexpr char HEX[] = "0123456789abcdef";

// Only control bytes below 0x20, the quote and the backslash are marked, so bytes of 0x80 and
// above, such as UTF-8 sequences, are copied unchanged.
constexpr std::array<bool, 256> NEEDS_ESCAPE = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

void append_escaped(std::string& out, std::string_view s)
{
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    // For a\"b, the writer appends "a", then the escaped quote, moves run to 3 and finally appends
    // "b", so unescaped stretches are copied in one append each.
    size_t run = 0;  // start of the pending stretch that needs no escape
    for (size_t i = 0; i < s.size(); ++i) {
        if (!NEEDS_ESCAPE[static_cast<unsigned char>(s[i])]) [[likely]]
            continue;
        unsigned char c = static_cast<unsigned char>(s[i]);
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 0xf];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

}  // namespace

void TextWriter::newline_indent()
{
    out_ += '\n';
    out_.append(filled_.size() * 2, ' ');
}

void TextWriter::set_spill(size_t threshold, Spill spill)
{
    spill_threshold_ = threshold;
    spill_ = std::move(spill);
}

void TextWriter::set_aside(size_t threshold, SetAside aside)
{
    aside_threshold_ = threshold;
    aside_ = std::move(aside);
}

void TextWriter::flush()
{
    if (spill_ && !out_.empty()) {
        spill_(out_);
        out_.clear();
    }
}

// Form 5 means pretty at depth 2: filled_ becomes two true entries, so nested lines indent four
// blanks, and after_key_ suppresses the comma and line break before the first value.
TextWriter TextWriter::in_form(std::string& out, uint32_t form)
{
    TextWriter w(out, form % 2 == 1);
    w.filled_.assign(form / 2, true);
    // As if a key had just been written: the value starts at once.
    w.after_key_ = !w.filled_.empty();
    return w;
}

std::optional<TextWriter> TextWriter::continuing_array(std::string& out, uint32_t form)
{
    const bool pretty = form % 2 == 1;
    const size_t depth = form / 2;
    // The closing as close() writes it after elements: a line break and the
    // indent of the array's own level when pretty.
    const size_t closing = pretty ? 2 + depth * 2 : 1;
    // Pretty at depth 1, the closing is "\n  ]" (4 bytes), and end is that text without its
    // bracket; compact, it is just "]".
    if (out.size() < closing + 2 || out.front() != '[' || out.back() != ']') return std::nullopt;
    const std::string_view end = std::string_view(out).substr(out.size() - closing, closing - 1);
    if (pretty && (end.front() != '\n' || end.find_first_not_of(' ', 1) != std::string_view::npos))
        return std::nullopt;
    // "[]" is the empty array in either layout; pretty, an element's text ends before
    // the closing, so a bracket there means no element was written.
    if (out.size() == 2) return std::nullopt;
    out.resize(out.size() - closing);
    TextWriter w(out, pretty);
    // The last entry stands for the reopened array and is marked filled, so "[1,2" followed by
    // integer(3) becomes "[1,2,3".
    w.filled_.assign(depth + 1, true);
    return w;
}

void TextWriter::written(std::string_view text)
{
    before_value();
    // at is the buffer size after the separators, the exact place of the text; when both
    // thresholds are met, setting aside wins over spilling.
    if (aside_ && text.size() >= aside_threshold_) {
        aside_(out_.size(), text);
        return;
    }
    if (spill_ && text.size() >= spill_threshold_) {
        // A long text goes out as it is rather than through the buffer.
        flush();
        spill_(text);
        return;
    }
    out_ += text;
}

void TextWriter::before_value()
{
    // The check runs only when a value starts, so the buffer can pass the threshold by one value's
    // text.
    maybe_spill();
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (filled_.empty())
        return;
    if (filled_.back())
        out_ += ',';
    filled_.back() = true;
    if (pretty_)
        newline_indent();
}

void TextWriter::key(std::string_view k)
{
    if (filled_.back())
        out_ += ',';
    filled_.back() = true;
    if (pretty_)
        newline_indent();
    append_escaped(out_, k);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
}

void TextWriter::open(char bracket)
{
    before_value();
    out_ += bracket;
    filled_.push_back(false);
}

void TextWriter::close(char bracket)
{
    // Only a container that holds something gets a line break, so an empty one stays [] or {}; the
    // indent uses the parent's depth after the pop.
    bool had_items = filled_.back();
    filled_.pop_back();
    if (pretty_ && had_items)
        newline_indent();
    out_ += bracket;
}

void TextWriter::scalar(std::string_view text)
{
    before_value();
    out_ += text;
}

void TextWriter::integer(int64_t i)
{
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", i);
}

void TextWriter::uinteger(uint64_t u)
{
    before_value();
    fmt::format_to(std::back_inserter(out_), "{}", u);
}

void TextWriter::number(double d)
{
    before_value();
    if (!std::isfinite(d)) {
        out_ += "null";  // JSON has no infinities
        return;
    }
    // Whole values below 1e15 keep a fraction digit, so 3.0 is written as "3.0" and still reads
    // back as floating point; other values use fmt's shortest form.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        fmt::format_to(std::back_inserter(out_), "{:.1f}", d);
    else
        fmt::format_to(std::back_inserter(out_), "{}", d);
}

void TextWriter::string(std::string_view s)
{
    before_value();
    append_escaped(out_, s);
}

Value* ValueBuilder::place(Value v)
{
    if (stack_.empty()) {
        root_ = std::move(v);
        return &root_;
    }
    // The pointer stays valid because nesting means the parent vector gets no new member while a
    // child is open.
    Value& top = *stack_.back();
    if (top.is_array())
        return &top.push(std::move(v));
    return &top.push(std::move(key_), std::move(v));
}

std::string to_pretty(const Value& v)
{
    std::string out;
    TextWriter w(out, true);
    write_value(w, v);
    return out;
}

std::string to_compact(const Value& v)
{
    std::string out;
    TextWriter w(out, false);
    write_value(w, v);
    return out;
}

Value sorted_keys(Value v)
{
    if (v.is_array()) {
        for (auto& e : v.as_array())
            e = sorted_keys(std::move(e));
    } else if (v.is_object()) {
        auto& members = v.as_object();
        for (auto& m : members)
            m.second = sorted_keys(std::move(m.second));
        // The sort is stable, so repeated keys keep their file order; {"b":1,"a":2} becomes
        // {"a":2,"b":1}.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    return v;
}

std::string to_compact_sorted(const Value& v) { return to_compact(sorted_keys(v)); }

}  // namespace tamsel::json
