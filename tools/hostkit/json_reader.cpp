/*
 * Parses JSON text by recursive descent into a tree of JsonValue, and looks members up in that
 * tree. parseJson() clears the result and runs a Reader, which moves one position forward through
 * the text; document() reads a single value and requires that only white space follows. Every step
 * returns false on failure, and the first message recorded wins, to which document() adds the byte
 * position reached.
 */
#include "json_reader.h"

#include <cstdlib>

#include "text.h"

// A linear search that gives the first match, so of duplicate names the earlier one counts. A
// value that is no object has no members and gives null. The pointer leads into this value and
// lasts no longer than it.
const JsonValue* JsonValue::member(const std::string& key) const {
    for (const auto& m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}

std::string JsonValue::textOf(const std::string& key) const {
    const JsonValue* v = member(key);
    // A missing member, one of another kind and an empty string all give the same empty result;
    // use member() where the difference matters.
    return v && v->kind == string ? v->text : std::string();
}

namespace {

class Reader {
public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit Reader(const std::string& s) : s_(s) {}

    bool document(JsonValue& out, std::string& error) {
        // The comma operator skips trailing white space before the end is tested. For "1 2" the
        // value ends at byte 1, the blank is skipped, and the error reads "text after the value at
        // byte 2".
        bool ok = value(out, 0) && (space(), pos_ == s_.size() || fail("text after the value"));
        if (!ok) error = error_ + " at byte " + std::to_string(pos_);
        return ok;
    }

private:
    // Deep enough for any real file, shallow enough for the stack.
    static constexpr int deepest = 64;

    void space() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) pos_++;
    }
    bool fail(const char* what) {
        // Keeps the first message, which is the one nearest the cause. Returning false lets
        // callers write `return fail(...)`.
        if (error_.empty()) error_ = what;
        return false;
    }
    // White space before the character is skipped even when it does not match, which does no harm
    // between tokens. Inside a string it would lose text, so stringBody() reads bytes itself.
    bool take(char c) {
        space();
        if (pos_ < s_.size() && s_[pos_] == c) {
            pos_++;
            return true;
        }
        return false;
    }
    bool word(const char* w) {
        size_t n = std::char_traits<char>::length(w);
        // Near the end of the text compare() sees fewer characters and reports a difference, so no
        // length test is needed.
        if (s_.compare(pos_, n, w) != 0) return false;
        pos_ += n;
        return true;
    }
    bool hex4(unsigned long& c) {
        // Tested once here, so the four reads below stay within the text.
        if (pos_ + 4 > s_.size()) return fail("a short \\u escape");
        c = 0;
        for (int i = 0; i < 4; i++) {
            char h = s_[pos_++];
            int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (d < 0) return fail("a bad \\u escape");
            // Each digit shifts the earlier ones up by four bits: "00e9" gives 0, 0, 14, then 14 *
            // 16 + 9 = 233.
            c = c * 16 + (unsigned long)d;
        }
        return true;
    }
    bool stringBody(std::string& out) {
        // The opening quote is taken.
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be refused as control characters.
            if ((unsigned char)c < 0x20) return fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and ends as an unterminated string.
            if (pos_ >= s_.size()) break;
            char e = s_[pos_++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned long c1;
                if (!hex4(c1)) return false;
                if (c1 >= 0xD800 && c1 < 0xDC00 && s_.compare(pos_, 2, "\\u") == 0) {
                    pos_ += 2;
                    unsigned long c2;
                    if (!hex4(c2)) return false;
                    if (c2 < 0xDC00 || c2 >= 0xE000) return fail("a lone surrogate");
                    c1 = 0x10000 + ((c1 - 0xD800) << 10) + (c2 - 0xDC00);
                } else if (c1 >= 0xD800 && c1 < 0xE000) {
                    return fail("a lone surrogate");
                }
                appendUtf8(out, (uint32_t)c1);
                break;
            }
            default: return fail("an unknown escape");
            }
        }
        return fail("an unterminated string");
    }
    bool value(JsonValue& out, int depth) {
        // The outermost value has depth 0, so 64 arrays around a number are accepted and 65 are
        // not.
        if (depth > deepest) return fail("nesting too deep");
        space();
        if (pos_ >= s_.size()) return fail("the end where a value belongs");
        char c = s_[pos_];
        if (c == '{') {
            pos_++;
            out.kind = JsonValue::object;
            // Testing for the brace at the top of each round accepts both an empty object and a
            // comma before the closing brace, as in {"a":1,}.
            while (!take('}')) {
                if (!take('"')) return fail("expected a member's name");
                std::string key;
                if (!stringBody(key)) return false;
                if (!take(':')) return fail("expected ':'");
                // The member is added first and its value parsed in place; the recursion only
                // fills that value's own lists, so the reference stays valid.
                out.members.emplace_back(key, JsonValue());
                if (!value(out.members.back().second, depth + 1)) return false;
                if (!take(',')) {
                    if (!take('}')) return fail("expected ',' or '}'");
                    break;
                }
            }
            return true;
        }
        if (c == '[') {
            pos_++;
            out.kind = JsonValue::array;
            while (!take(']')) {
                out.items.emplace_back();
                if (!value(out.items.back(), depth + 1)) return false;
                if (!take(',')) {
                    if (!take(']')) return fail("expected ',' or ']'");
                    break;
                }
            }
            return true;
        }
        if (c == '"') {
            pos_++;
            out.kind = JsonValue::string;
            return stringBody(out.text);
        }
        if (word("true")) {
            out.kind = JsonValue::boolean;
            out.truth = true;
            return true;
        }
        if (word("false")) {
            out.kind = JsonValue::boolean;
            return true;
        }
        // A fresh JsonValue already has kind null, so there is nothing to set.
        if (word("null")) return true;
        if (c == '-' || (c >= '0' && c <= '9')) {
            const char* start = s_.c_str() + pos_;
            char* end = nullptr;
            out.kind = JsonValue::number;
            out.value = std::strtod(start, &end);
            // A lone minus sign ends here: strtod consumes nothing and leaves `end` at the start.
            if (end == start) return fail("a bad number");
            pos_ += (size_t)(end - start);
            return true;
        }
        return fail("an unexpected character");
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

bool parseJson(const std::string& text, JsonValue& out, std::string& error) {
    // A value used before would otherwise keep its old members and items. After a failure `out`
    // may hold the part read so far.
    out = JsonValue();
    return Reader(text).document(out, error);
}
