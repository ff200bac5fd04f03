/*
 * Creates an application folder from files embedded in the program. createAppFolder checks the
 * target and its parent, has writeFiles fill a staging folder, and renames that into place as the
 * last step. Markup files have their placeholders filled in on the way, while other files are
 * copied byte for byte. Problems come back as an Error value, and a failed attempt has its staging
 * folder removed.
 */
#include "tools/app_template.h"

#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "foundation/markup_escape.h"
#include "tools/embedded_file.h"

namespace marlet {
namespace {

// Counted in bytes, so a UTF-8 character outside ASCII uses up more than one.
constexpr std::size_t kMaxNameLength = 100;

// Placeholders of the template's markup files (config.xml, Info.plist, index.html).
bool takesValues(const std::filesystem::path& name) {
    const auto extension = name.extension();
    return extension == ".xml" || extension == ".plist" || extension == ".html";
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains the placeholder
    // is not expanded again. The text searched for must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string filled(std::string_view bytes, const AppTemplateValues& values) {
    // The identifier goes in first, so a name that happens to contain "@APP_ID@" keeps it as
    // typed. Only the name is escaped: a reverse-DNS identifier has no markup characters, but a
    // name may hold & or <.
    std::string text = replaceAll(std::string(bytes), "@APP_ID@", values.identifier);
    return replaceAll(std::move(text), "@APP_NAME@", markupEscaped(values.name));
}

std::optional<Error> writeFiles(const std::filesystem::path& root,
                                const AppTemplateValues& values) {
    for (const EmbeddedFile& file : appTemplateFiles()) {
        const std::filesystem::path path = root / file.name;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        const std::string content =
            takesValues(path) ? filled(file.bytes, values) : std::string(file.bytes);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        // Tested after close(), which flushes the buffer, so a disk that fills up at the last
        // moment is noticed too. A failure to make the parent folder is also reported here.
        if (error || !out) {
            return Error{fmt::format("could not write {}", path.string())};
        }
    }
    return std::nullopt;
}

// The folder's permissions as mkdir would give them: mkdtemp makes it private.
void setUsualMode(const std::filesystem::path& folder) {
    // The mask can only be read by setting a new one, so it is put back at once. A mask of 022
    // gives mode 0755.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(folder.c_str(), 0777 & ~mask);
}

}  // namespace

std::optional<std::string> appNameProblem(std::string_view name) {
    if (name.empty()) {
        return "the name is empty";
    }
    if (name.size() > kMaxNameLength) {
        return fmt::format("the name is longer than {} bytes", kMaxNameLength);
    }
    for (char c : name) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up could be negative
        // and pass for control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return "the name holds a control character";
        }
    }
    return std::nullopt;
}

std::optional<Error> createAppFolder(const std::filesystem::path& folder,
                                     const AppTemplateValues& values) {
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::absolute(folder, error).lexically_normal();
    const std::filesystem::path path =
        target.has_filename() ? target : target.parent_path();  // "game/" names "game"
    const std::filesystem::path parent = path.parent_path();
    if (std::filesystem::exists(path, error)) {
        if (!std::filesystem::is_directory(path, error)) {
            return Error{fmt::format("{} exists and is not a folder", path.string())};
        }
        if (!std::filesystem::is_empty(path, error) || error) {
            return Error{fmt::format("{} is not empty; name a new or empty folder", path.string())};
        }
    }
    if (!std::filesystem::is_directory(parent, error)) {
        return Error{fmt::format("{} is not a folder; create it first", parent.string())};
    }

    // Staging sits in the same parent because rename cannot move a folder across file systems. For
    // "game" the pattern is ".game.marlet-create-XXXXXX"; mkdtemp overwrites the X characters in
    // place, so afterwards the string holds the real name.
    std::string pattern = (parent / ("." + path.filename().string() + ".marlet-create-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        return Error{fmt::format("cannot write in {}: {}", parent.string(), std::strerror(errno))};
    }
    const std::filesystem::path staging(pattern);
    std::optional<Error> failure = writeFiles(staging, values);
    if (!failure) {
        // Done before the rename, so the folder appears under its final name with its final
        // permissions.
        setUsualMode(staging);
        // Over a missing or empty folder alike; a folder filled meanwhile makes it fail.
        if (::rename(staging.c_str(), path.c_str()) != 0) {
            failure =
                Error{fmt::format("could not create {}: {}", path.string(), std::strerror(errno))};
        }
    }
    // After a successful rename the staging name is gone, so only failures need clearing up. An
    // error while removing does not replace the first failure.
    if (failure) {
        std::filesystem::remove_all(staging, error);
    }
    return failure;
}

}  // namespace marlet
