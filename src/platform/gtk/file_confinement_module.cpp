/*
 * Tests an ordered list of candidate folders for the module's file, the first chosen by where the
 * running executable lies.
 */
#include "platform/gtk/file_confinement_module.h"

#include <system_error>

namespace marlet {

std::optional<std::filesystem::path> fileConfinementModuleFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const bool built = !error && program.string().starts_with(MARLET_BUILD_TREE "/");
    const std::filesystem::path candidates[] = {
        built ? std::filesystem::path(MARLET_WEB_EXTENSIONS_BUILT)
              : program.parent_path() / "web-extensions",
        MARLET_WEB_EXTENSIONS_INSTALLED,
    };
    for (const auto& folder : candidates) {
        if (std::filesystem::is_regular_file(folder / kFileConfinementModule, error)) {
            return folder;
        }
        // A program run from the build tree gets none rather than an installed module that may not
        // match it.
        if (built) {
            break;
        }
    }
    return std::nullopt;
}

}  // namespace marlet
