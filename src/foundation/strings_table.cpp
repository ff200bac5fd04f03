/*
 * Turns the bytes of a strings file into a map of texts by key. The first bytes decide the route:
 * a property list goes to the property-list reader and its string entries are copied, while
 * anything else is decoded to UTF-8 and parsed in one pass. The parser keeps a single position
 * that its helpers move forward, and skipping space and comments must succeed before the next
 * character is looked at, since that proves there is one. A syntax error discards the whole table,
 * not just the entry it stands in.
 */
#include "foundation/strings_table.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "foundation/property_list.h"

namespace marlet {
namespace {

// Picks the shortest UTF-8 form for the code point: 0xE9 takes two bytes, 0xC0 | 3 and 0x80 |
// 0x29, giving C3 A9. Surrogates are not checked here, so callers must replace them first.
void appendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
class Utf16Writer {
  public:
    explicit Utf16Writer(std::string& out) : out_(out) {}
    void add(std::uint32_t unit) {
        if (high_ != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            appendUtf8(out_, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
            high_ = 0;
            return;
        }
        // A high surrogate still waiting here was not followed by its low half, so its U+FFFD must
        // go out before this unit.
        flush();
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
        } else {
            appendUtf8(out_, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    }
    // Must be called at the end of the input, and before anything is appended to the output
    // directly; otherwise a waiting high surrogate would be lost or land after later text.
    void flush() {
        if (high_ != 0) {
            appendUtf8(out_, 0xFFFD);
            high_ = 0;
        }
    }

  private:
    std::string& out_;
    // The high surrogate waiting for its low half; 0 means none, which no surrogate can equal.
    std::uint32_t high_ = 0;
};

// The file's text as UTF-8, by its byte-order mark (none: UTF-8).
std::string decodeText(std::string_view bytes) {
    const bool littleEndian = bytes.starts_with("\xFF\xFE");
    if (!littleEndian && !bytes.starts_with("\xFE\xFF")) {
        return std::string(bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes);
    }
    std::string text;
    Utf16Writer writer(text);
    // Starts after the two-byte mark; an odd last byte forms no unit and is dropped.
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) {
        // Through unsigned char, because a negative char would be sign-extended and spoil the
        // other byte's bits.
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        writer.add(static_cast<std::uint32_t>(littleEndian ? first | (second << 8)
                                                           : (first << 8) | second));
    }
    writer.flush();
    return text;
}

// Characters allowed in a string without quotes. As '/' is one of them, "a//b" is a single token:
// comments are recognised only between tokens.
bool isTokenCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '.' || c == '-' || c == '+' || c == '/' || c == ':';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

class TextStringsReader {
  public:
    explicit TextStringsReader(std::string_view text) : text_(text) {}

    std::optional<StringsTable> read() {
        StringsTable table;
        // Each pass reads one entry up to its ';'. Text holding only space and comments gives an
        // empty table, not an error.
        while (skipSpaceAndComments()) {
            auto key = readString();
            if (!key || !skipSpaceAndComments()) {
                return std::nullopt;
            }
            std::optional<std::string> value;
            if (text_[at_] == '=') {
                ++at_;
                // The value stays unset only when there is no '=', so an empty quoted value is
                // kept as empty and not replaced by the key.
                if (!skipSpaceAndComments() || !(value = readString()) || !skipSpaceAndComments()) {
                    return std::nullopt;
                }
            }
            if (text_[at_] != ';') {
                return std::nullopt;
            }
            ++at_;
            // "key"; alone gives the key as its own text; a later entry wins.
            table.insert_or_assign(*key, value ? std::move(*value) : *key);
        }
        // The loop also ends on an unfinished comment, which only this flag tells apart from a
        // proper end of text.
        return failed_ ? std::nullopt : std::optional(std::move(table));
    }

  private:
    // False at the end of the text (or in an unfinished comment).
    bool skipSpaceAndComments() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (text_.substr(at_).starts_with("//")) {
                const std::size_t end = text_.find('\n', at_);
                at_ = end == std::string_view::npos ? text_.size() : end + 1;
            } else if (text_.substr(at_).starts_with("/*")) {
                const std::size_t end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) {
                    failed_ = true;
                    at_ = text_.size();
                    return false;
                }
                at_ = end + 2;
            } else {
                return true;
            }
        }
        return false;
    }

    // Needs a character at the current position. Gives none for a missing closing quote, a \U
    // without digits, or a first character that can start neither form.
    std::optional<std::string> readString() {
        if (text_[at_] != '"') {
            const std::size_t start = at_;
            while (at_ < text_.size() && isTokenCharacter(text_[at_])) {
                ++at_;
            }
            return at_ > start ? std::optional(std::string(text_.substr(start, at_ - start)))
                               : std::nullopt;
        }
        ++at_;
        std::string out;
        Utf16Writer units(out);
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                units.flush();
                return out;
            }
            if (c != '\\') {
                // Consecutive \U escapes may form a surrogate pair; any other character between
                // them breaks it, so the waiting half is written first.
                units.flush();
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                break;
            }
            const char escaped = text_[at_++];
            if (escaped == 'U' || escaped == 'u') {
                std::uint32_t unit = 0;
                int digits = 0;
                // Takes one to four digits, stopping early at a non-digit: "\U41;" is 'A' followed
                // by ';'. A fifth digit is ordinary text.
                for (; digits < 4 && at_ < text_.size() && hexDigit(text_[at_]) >= 0; ++digits) {
                    unit = unit * 16 + static_cast<std::uint32_t>(hexDigit(text_[at_++]));
                }
                if (digits == 0) {
                    return std::nullopt;
                }
                units.add(unit);
                continue;
            }
            units.flush();
            if (escaped >= '0' && escaped <= '7') {
                std::uint32_t code = static_cast<std::uint32_t>(escaped - '0');
                for (int digits = 1;
                     digits < 3 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7';
                     ++digits) {
                    code = code * 8 + static_cast<std::uint32_t>(text_[at_++] - '0');
                }
                // The octal number is taken as a code point, not a raw byte: \351 is 233, U+00E9,
                // and is written as two bytes. Three digits reach at most 511.
                appendUtf8(out, code);
                continue;
            }
            switch (escaped) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'a':
                    out += '\a';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'v':
                    out += '\v';
                    break;
                default:
                    // \" \\ \' and any other character stand for themselves.
                    out += escaped;
                    break;
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// A byte-order mark followed by '<' counts as XML, since '<' cannot begin an entry of the text
// form.
bool looksLikePropertyList(std::string_view bytes) {
    return bytes.starts_with("bplist") || bytes.starts_with("<?xml") ||
           bytes.starts_with("<plist") || bytes.starts_with("\xEF\xBB\xBF<");
}

}  // namespace

std::optional<StringsTable> parseTextStrings(std::string_view text) {
    return TextStringsReader(text).read();
}

std::optional<StringsTable> readStringsFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(stream)),
                            std::istreambuf_iterator<char>());
    if (!looksLikePropertyList(bytes)) {
        return parseTextStrings(decodeText(bytes));
    }
    // The reader takes the path, so the file is opened a second time here. A list whose root is
    // not a dictionary gives none.
    auto list = readPropertyListFile(file);
    const Dictionary* entries = list ? list->dictionary() : nullptr;
    if (entries == nullptr) {
        return std::nullopt;
    }
    StringsTable table;
    for (const auto& [key, value] : *entries) {
        if (const std::string* text = value.string()) {
            table.emplace(key, *text);
        }
    }
    return table;
}

}  // namespace marlet
