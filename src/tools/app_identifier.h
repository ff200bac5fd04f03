#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marlet {

// A bundle identifier in reverse-DNS form: two or more dot-separated labels of ASCII letters,
// digits and hyphens, each starting with a letter (org.example.game).
bool isReverseDnsIdentifier(std::string_view identifier);

// The identifier made from a folder's name for `marlet create` without --id:
// "org.example." and the name's letters and digits in lower case.
std::string identifierForFolderName(std::string_view folderName);

// Debian's rule for package names: lower-case letters, digits and + - . only, at least two
// characters, starting with a letter or digit.
bool isDebianPackageName(std::string_view name);

// The Debian package name of an application: its identifier in lower case; none when that is
// not a name Debian accepts.
std::optional<std::string> debianPackageName(std::string_view identifier);

}  // namespace marlet
