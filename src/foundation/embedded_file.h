#pragma once

#include <string_view>

namespace marlet {

// A file compiled into the program (cmake/EmbedFiles.cmake): its relative name and its bytes.
struct EmbeddedFile {
    std::string_view name;
    std::string_view bytes;
};

}  // namespace marlet
