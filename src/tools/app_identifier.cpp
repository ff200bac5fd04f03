/*
 * Checks and derives application identifiers and Debian package names with plain ASCII character
 * tests, so the locale has no influence and bytes of non-ASCII text count as neither letters nor
 * digits. The functions keep no state and can be called in any order. Debian names are made by
 * lowering the identifier and then putting the result through the package-name check.
 */
#include "tools/app_identifier.h"

#include <algorithm>

namespace marlet {
namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Longer identifiers make file names (data folder, icon, package) that tools refuse.
constexpr std::size_t kMaxIdentifierLength = 200;

}  // namespace

bool isReverseDnsIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > kMaxIdentifierLength) {
        return false;
    }
    std::size_t labels = 0;
    std::size_t start = 0;
    // The bound includes the end itself, so a trailing dot yields one last empty label and is
    // refused: "org.example." has 12 characters and the third label starts at 12.
    while (start <= identifier.size()) {
        const std::size_t end = std::min(identifier.find('.', start), identifier.size());
        const std::string_view label = identifier.substr(start, end - start);
        // The empty test comes first because front() and back() need a character.
        if (label.empty() || !isAsciiLetter(label.front()) || label.back() == '-' ||
            !std::ranges::all_of(
                label, [](char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '-'; })) {
            return false;
        }
        ++labels;
        start = end + 1;
    }
    return labels >= 2;
}

std::string identifierForFolderName(std::string_view folderName) {
    std::string label;
    for (char c : folderName) {
        if (isAsciiLetter(c) || isAsciiDigit(c)) {
            label += asciiLower(c);
        }
    }
    // An identifier label must start with a letter: "2048" becomes "app2048", and a name without
    // ASCII letters or digits becomes "app".
    if (label.empty() || isAsciiDigit(label.front())) {
        label.insert(0, "app");
    }
    return "org.example." + label;
}

bool isDebianPackageName(std::string_view name) {
    return name.size() >= 2 &&
           (isAsciiDigit(name.front()) || (name.front() >= 'a' && name.front() <= 'z')) &&
           std::ranges::all_of(name, [](char c) {
               return (c >= 'a' && c <= 'z') || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
           });
}

std::optional<std::string> debianPackageName(std::string_view identifier) {
    std::string name;
    std::ranges::transform(identifier, std::back_inserter(name), asciiLower);
    if (!isDebianPackageName(name)) {
        return std::nullopt;
    }
    return name;
}

}  // namespace marlet
