#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"

namespace tamsel::json {

// Appends JSON text to a string. Pretty: every member and element on a line of
// its own, two blanks per level, `"key": value`, `[]` and `{}` when empty, no
// final newline. Compact: no white space at all.
// Requires: calls nest properly, and a key precedes every value inside an object.
class TextWriter {
public:
    TextWriter(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

    // The form the next value is written in: the layout and the depth, which alone
    // decide a value's text (what comes before it, a comma or a line break and the
    // indent, is the writer's). Values of one content and form read the same.
    uint32_t form() const { return static_cast<uint32_t>(filled_.size() * 2 + (pretty_ ? 1 : 0)); }
    // A writer whose first value is written exactly as a writer in `form` would
    // write its next value, without anything before it: a text to keep and give
    // again to written() in that form.
    static TextWriter in_form(std::string& out, uint32_t form);
    // The next value, given as its text in this writer's form (see in_form).
    void written(std::string_view text);
    // A writer that goes on with the array whose text `out` holds, as in_form
    // wrote it in `form`: its closing bracket is taken off, and the next value
    // written becomes the element after its last one. Nothing when `out` holds no
    // such array with at least one element (it is then left as it was).
    static std::optional<TextWriter> continuing_array(std::string& out, uint32_t form);

    // Hands the text written so far to `spill` (and empties the buffer) whenever it
    // grows past `threshold` bytes, so large documents stream through a small buffer.
    // The caller hands over the rest with flush() after the last value.
    using Spill = std::function<void(std::string_view)>;
    void set_spill(size_t threshold, Spill spill);
    void flush();
    // Texts of at least `threshold` bytes given to written() are not copied into
    // the buffer: aside(at, text) is told the place in the buffer where the text
    // belongs, and the caller puts it there when it writes the buffer out (a spill
    // hands over the buffer with every text set aside in it so far). The caller
    // keeps such a text alive until then, as a kept text is.
    using SetAside = std::function<void(size_t at, std::string_view text)>;
    void set_aside(size_t threshold, SetAside aside);

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    void key(std::string_view k);
    void null() { scalar("null"); }
    void boolean(bool b) { scalar(b ? "true" : "false"); }
    void integer(int64_t i);
    void uinteger(uint64_t u);
    void number(double d);
    void string(std::string_view s);

private:
    void before_value();
    void open(char bracket);
    void close(char bracket);
    void scalar(std::string_view text);
    void newline_indent();
    void maybe_spill()
    {
        if (spill_ && out_.size() >= spill_threshold_) [[unlikely]]
            flush();
    }

    std::string& out_;
    Spill spill_;
    size_t spill_threshold_ = 0;
    SetAside aside_;
    size_t aside_threshold_ = 0;
    bool pretty_;
    bool after_key_ = false;
    // One entry per open container: whether it holds anything yet.
    std::vector<bool> filled_;
};

// Builds a Value from the same calls as TextWriter, for the `..._to_value` writers.
class ValueBuilder {
public:
    void begin_object() { open(Value::object()); }
    void end_object() { stack_.pop_back(); }
    void begin_array() { open(Value::array()); }
    void end_array() { stack_.pop_back(); }
    void key(std::string_view k) { key_ = std::string(k); }
    void null() { place(Value()); }
    void boolean(bool b) { place(Value(b)); }
    void integer(int64_t i) { place(Value(i)); }
    void uinteger(uint64_t u) { place(Value(u)); }
    void number(double d) { place(Value(d)); }
    void string(std::string_view s) { place(Value(s)); }

    Value take() { return std::move(root_); }

private:
    Value* place(Value v);
    void open(Value container) { stack_.push_back(place(std::move(container))); }

    Value root_;
    std::vector<Value*> stack_;
    std::string key_;
};

template <typename W>
void write_value(W& w, const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Null: w.null(); break;
    case Value::Kind::Bool: w.boolean(v.as_bool()); break;
    case Value::Kind::Int: w.integer(v.as_int()); break;
    case Value::Kind::UInt: w.uinteger(v.as_uint()); break;
    case Value::Kind::Double: w.number(v.as_double()); break;
    case Value::Kind::String: w.string(v.as_string()); break;
    case Value::Kind::Array:
        w.begin_array();
        for (const auto& e : v.as_array())
            write_value(w, e);
        w.end_array();
        break;
    case Value::Kind::Object:
        w.begin_object();
        for (const auto& [k, e] : v.as_object()) {
            w.key(k);
            write_value(w, e);
        }
        w.end_object();
        break;
    }
}

std::string to_pretty(const Value& v);
std::string to_compact(const Value& v);
// Compact, with the members of every object in ascending byte order of their keys
// (the form of every body sent to the account server).
std::string to_compact_sorted(const Value& v);
// The value with the members of every object sorted by key bytes (stable).
Value sorted_keys(Value v);

}  // namespace tamsel::json
