/*
 * Tells an application folder from any other by the config.xml directly inside it, answering with
 * the complaint to print or with nothing.
 */
#include "tools/app_folder.h"

#include <fmt/format.h>

#include <system_error>

namespace marlet {

namespace fs = std::filesystem;

std::optional<std::string> notAnApplicationFolder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return fmt::format("{} is not a folder", folder.string());
    }
    if (fs::is_regular_file(folder / "config.xml", error)) {
        return std::nullopt;
    }
    std::string problem = fmt::format(
        "{} has no config.xml: not an application folder ('marlet create' makes one)",
        folder.string());
    // Such as the application's www/ given in its place.
    const fs::path parent = fs::absolute(folder, error).lexically_normal().parent_path();
    // Made absolute first, a bare `www` leads to the folder holding it. The parent of `/` is `/`
    // itself, already looked at.
    if (!error && parent != folder && fs::is_regular_file(parent / "config.xml", error)) {
        problem += fmt::format("; {} is one", parent.string());
    }
    return problem;
}

}  // namespace marlet
