/*
 * Converts between property lists and Value trees, with libplist nodes in between. Reading scans
 * the data for NUL characters, lets libplist parse it and copies the nodes recursively with
 * toValue(); writing builds nodes with toNode() and has libplist serialise them as binary. Both
 * directions count depth from 0 at the root against the same limit, and an error at any level
 * abandons the whole result. Memory obtained from libplist is mostly held by owning pointers, so
 * that early returns release it.
 */
#include "foundation/property_list.h"

#include <fmt/format.h>
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>

#include "foundation/utf8.h"

namespace marlet {
namespace {

// Freeing a node frees everything below it, so only the root of a tree may be held by a PlistPtr.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// For plain heap blocks that libplist hands to the caller: dictionary iterators and key copies.
struct CFree {
    void operator()(void* p) const { std::free(p); }
};

// Seconds from the Unix epoch to the property-list epoch, 2001-01-01T00:00:00Z.
constexpr std::int64_t kPlistEpoch = 978307200;

std::string isoDate(std::int32_t seconds) {
    // The epoch is 64 bits wide, so the sum cannot wrap at 32 bits. For example, 86400 seconds
    // give 2001-01-02T00:00:00Z.
    const std::time_t unixTime = static_cast<std::time_t>(kPlistEpoch + seconds);
    std::tm utc{};
    gmtime_r(&unixTime, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

// A big-endian unsigned number of `size` bytes at `at`, or none when it does not fit in data.
std::optional<std::uint64_t> bigEndian(std::string_view data, std::uint64_t at,
                                       std::uint64_t size) {
    // Subtracting from the data size, rather than adding to the position, keeps a huge position
    // from wrapping round and passing the test.
    if (size == 0 || size > 8 || at > data.size() || size > data.size() - at) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        // Each step moves the earlier bytes up by eight bits: 0x01 0x02 gives 258.
        n = (n << 8) | static_cast<unsigned char>(data[at + i]);
    }
    return n;
}

// Whether a string object of a binary property list holds a NUL character. libplist reads such
// a string, but as a dictionary key it aborts the process (an assertion) when the key is asked
// for, and as a value it cuts it short. Every object the offset table names is looked at, so
// every string libplist can reach is; what does not fit in the data libplist refuses itself.
bool binaryStringHoldsNul(std::string_view data) {
    constexpr std::size_t kTrailer = 32;
    // The least that can hold anything is the 8-byte header and the 32-byte trailer. XML fails the
    // first test and is checked in toValue() instead.
    if (!data.starts_with("bplist") || data.size() < kTrailer + 8) {
        return false;
    }
    const std::uint64_t trailer = data.size() - kTrailer;
    // The trailer gives the width of an offset table entry at byte 6, the number of objects at
    // byte 8 and the table's position at byte 24.
    const auto offsetSize = static_cast<unsigned char>(data[trailer + 6]);
    const std::optional<std::uint64_t> objects = bigEndian(data, trailer + 8, 8);
    const std::optional<std::uint64_t> table = bigEndian(data, trailer + 24, 8);
    // Dividing the room left by the entry width bounds the object count without a multiplication
    // that could overflow: 100 bytes with 2-byte entries allow at most 50 objects. It also bounds
    // the loop below.
    if (!objects || !table || offsetSize == 0 || offsetSize > 8 || *table > data.size() ||
        *objects > (data.size() - *table) / offsetSize) {
        return false;
    }
    for (std::uint64_t i = 0; i < *objects; ++i) {
        const std::optional<std::uint64_t> at =
            bigEndian(data, *table + i * offsetSize, offsetSize);
        if (!at || *at >= data.size()) {
            continue;
        }
        // The high four bits of the marker are the object's type, the low four its count.
        const auto marker = static_cast<unsigned char>(data[*at]);
        const unsigned type = marker >> 4;
        // ASCII (0x5), UTF-16 (0x6) and UTF-8 (0x7) strings; a count of 15 is followed by an
        // integer object holding the count.
        if (type < 0x5 || type > 0x7) {
            continue;
        }
        std::uint64_t count = marker & 0x0Fu;
        std::uint64_t start = *at + 1;
        if (count == 0x0F) {
            if (start >= data.size()) {
                continue;
            }
            const auto intMarker = static_cast<unsigned char>(data[start]);
            // The low four bits are the power of two of the integer's width. Widths above 8 bytes
            // are refused by bigEndian(). For example, 0x5F 0x10 0x14 starts an ASCII string of 20
            // characters, whose text begins three bytes after the marker's position.
            const std::uint64_t intSize = std::uint64_t{1} << (intMarker & 0x0Fu);
            const std::optional<std::uint64_t> n =
                (intMarker >> 4) == 0x1 ? bigEndian(data, start + 1, intSize) : std::nullopt;
            if (!n) {
                continue;
            }
            count = *n;
            start += 1 + intSize;
        }
        // UTF-16 strings are counted in two-byte units, not in bytes.
        const std::uint64_t unit = type == 0x6 ? 2 : 1;
        if (start > data.size() || count > (data.size() - start) / unit) {
            continue;
        }
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::uint64_t pos = start + k * unit;
            // In UTF-16 a single zero byte is normal, as in 0x00 0x41 for "A"; only a unit with
            // both bytes zero is a NUL. The room check above keeps the second byte within the
            // data.
            if (data[pos] == '\0' && (unit == 1 || data[pos + 1] == '\0')) {
                return true;
            }
        }
    }
    return false;
}

constexpr char kHoldsNul[] = "a property list string holds a NUL character";
constexpr char kNotUtf8[] = "a property list string is not valid UTF-8";

// Copies a node and all below it into a Value. The nodes stay owned by the caller, so nothing here
// frees them, and the first child that fails ends the walk with its error.
Result<Value> toValue(plist_t node, std::size_t depth) {
    if (depth > kMaxPropertyListDepth) {
        return Error{"property list nested too deeply"};
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            // libplist keeps every integer as 64 bits; negative numbers come back in two's
            // complement.
            std::uint64_t n = 0;
            plist_get_uint_val(node, &n);
            // The cast restores the sign: a value with all 64 bits set becomes -1.
            return Value(static_cast<std::int64_t>(n));
        }
        case PLIST_UID: {
            std::uint64_t n = 0;
            plist_get_uid_val(node, &n);
            // The number is all that is kept; toNode() has no case that writes a UID again.
            return Value(n);
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // The size comes from the reported length and not from the first NUL, or the test
            // below could never find one.
            std::string string(text == nullptr ? "" : text, text == nullptr ? 0 : length);
            // XML text is read as it stands: a NUL or bytes that are no UTF-8 would reach the
            // rest of the program as text, which cannot write them back.
            if (string.find('\0') != std::string::npos) {
                return Error{kHoldsNul};
            }
            if (!isValidUtf8(string)) {
                return Error{kNotUtf8};
            }
            return Value(std::move(string));
        }
        case PLIST_DATA: {
            std::uint64_t length = 0;
            const char* data = plist_get_data_ptr(node, &length);
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
            return Value(data == nullptr ? Bytes{} : Bytes(bytes, bytes + length));
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            // A date becomes ISO text in UTC and its microseconds are dropped, so writing the
            // Value back gives a string node.
            return Value(isoDate(seconds));
        }
        case PLIST_ARRAY: {
            List list;
            const std::uint32_t size = plist_array_get_size(node);
            list.reserve(size);
            for (std::uint32_t i = 0; i < size; ++i) {
                Result<Value> item = toValue(plist_array_get_item(node, i), depth + 1);
                if (!item) {
                    return item;
                }
                list.push_back(std::move(item).value());
            }
            return Value(std::move(list));
        }
        case PLIST_DICT: {
            Dictionary dictionary;
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            // Owned at once, so that the error returns inside the loop release the iterator too.
            const std::unique_ptr<void, CFree> iterOwner(iter);
            for (;;) {
                char* rawKey = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iter, &rawKey, &item);
                // Each step allocates a new copy of the key, which has to be freed even when the
                // loop ends or fails.
                const std::unique_ptr<char, CFree> key(rawKey);
                // A null item marks the end of the dictionary.
                if (item == nullptr) {
                    break;
                }
                Result<Value> value = toValue(item, depth + 1);
                if (!value) {
                    return value;
                }
                // The key arrives as a C string and so ends at its first NUL; only its UTF-8 is
                // left to check.
                std::string name = key ? key.get() : "";
                if (!isValidUtf8(name)) {
                    return Error{kNotUtf8};
                }
                dictionary.set(std::move(name), std::move(value).value());
            }
            return Value(std::move(dictionary));
        }
        default:
            return Error{"property list holds a node of unknown type"};
    }
}

// libplist takes strings as C strings and re-encodes them; anything else would come back
// changed, so it is refused before writing.
std::optional<Error> checkText(std::string_view text, std::string_view what) {
    // Passed on by c_str(), the characters "ab", NUL, "cd" would be stored as just "ab".
    if (text.find('\0') != std::string_view::npos) {
        return Error{fmt::format("a property list {} cannot hold a NUL character", what)};
    }
    if (!isValidUtf8(text)) {
        return Error{fmt::format("a property list {} must be valid UTF-8", what)};
    }
    return std::nullopt;
}

// Builds a node tree that the caller owns. When a child fails, the PlistPtr of each enclosing
// container frees what was built so far.
Result<PlistPtr> toNode(const Value& value, std::size_t depth) {
    if (depth > kMaxPropertyListDepth) {
        return Error{"value nested too deeply for a property list"};
    }
    switch (value.kind()) {
        case ValueKind::Null:
            // A null at any depth makes the whole write fail; it is not skipped or replaced.
            return Error{"a property list cannot hold the null marker"};
        case ValueKind::Bool:
            return PlistPtr(plist_new_bool(value.asBool() ? 1 : 0));
        case ValueKind::Integer: {
            // Empty when the number does not fit a signed 64-bit integer.
            const std::optional<std::int64_t> n = value.int64();
            if (!n) {
                return Error{"a property list cannot hold an integer above 9223372036854775807"};
            }
            return PlistPtr(plist_new_uint(static_cast<std::uint64_t>(*n)));
        }
        case ValueKind::Double:
            return PlistPtr(plist_new_real(value.asDouble()));
        case ValueKind::String: {
            if (auto error = checkText(value.asString(), "string")) {
                return *error;
            }
            return PlistPtr(plist_new_string(value.asString().c_str()));
        }
        case ValueKind::Bytes: {
            const Bytes& bytes = value.asBytes();
            // The length goes along with the pointer, so zero bytes in the data are kept.
            return PlistPtr(
                plist_new_data(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        case ValueKind::List: {
            PlistPtr array(plist_new_array());
            for (const Value& item : value.asList()) {
                Result<PlistPtr> child = toNode(item, depth + 1);
                if (!child) {
                    return child;
                }
                // The array takes over the child. Without release() it would be freed here and
                // again with the array.
                plist_array_append_item(array.get(), child->release());
            }
            return array;
        }
        case ValueKind::Dictionary: {
            PlistPtr dict(plist_new_dict());
            for (const auto& [key, item] : value.asDictionary()) {
                // Keys go through the same test as strings, since they too are passed by c_str().
                if (auto error = checkText(key, "key")) {
                    return *error;
                }
                Result<PlistPtr> child = toNode(item, depth + 1);
                if (!child) {
                    return child;
                }
                // Ownership passes to the dictionary, as with array items.
                plist_dict_set_item(dict.get(), key.c_str(), child->release());
            }
            return dict;
        }
    }
    return Error{"value of unknown kind"};
}

}  // namespace

Result<Value> readPropertyList(std::string_view data) {
    // libplist takes the length as 32 bits; a larger size would be cut by the cast below and only
    // part of the data read.
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
        return Error{"property list too large"};
    }
    // Must come before toValue() asks for any dictionary key, because a key with a NUL would abort
    // the process there.
    if (binaryStringHoldsNul(data)) {
        return Error{kHoldsNul};
    }
    plist_t root = nullptr;
    plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &root);
    // Success is judged by the root alone; the status that the parser returns is not used.
    if (root == nullptr) {
        return Error{"not a valid XML or binary property list"};
    }
    const PlistPtr owner(root);
    return toValue(root, 0);
}

Result<Value> readPropertyListFile(const std::filesystem::path& path) {
    // Opened at the end, so that tellg() gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return Error{fmt::format("cannot open {}", path.string())};
    }
    const std::streamoff size = in.tellg();
    // A failed tellg() gives -1, which makes an empty buffer here and is reported as an error by
    // the next test. An empty file passes that test and is left to readPropertyList().
    std::string data(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    // The position is still at the end of the file, so it has to go back to the start before
    // reading.
    if (size < 0 || !in.seekg(0) || !in.read(data.data(), size)) {
        return Error{fmt::format("cannot read {}", path.string())};
    }
    return readPropertyList(data);
}

Result<std::string> writeBinaryPropertyList(const Value& value) {
    Result<PlistPtr> root = toNode(value, 0);
    if (!root) {
        return root.error();
    }
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root->get(), &data, &length);
    // A null buffer is how a failed serialisation is noticed.
    if (data == nullptr) {
        return Error{"the property list could not be written"};
    }
    // Binary data holds zero bytes, so the string is made with the length. It is a copy, which
    // lets the library's buffer be freed on the next line.
    std::string bytes(data, length);
    plist_to_bin_free(data);
    return bytes;
}

}  // namespace marlet
