#pragma once

#include <span>
#include <string_view>

namespace marlet {

// A file compiled into the program (cmake/EmbedFiles.cmake): its relative name and its bytes.
struct EmbeddedFile {
    std::string_view name;
    std::string_view bytes;
};

// The new application's files: templates/app/ and the page bridge script as www/marlet.js.
std::span<const EmbeddedFile> appTemplateFiles();

// What a Debian package of an application gets besides its folder (templates/debian/).
std::span<const EmbeddedFile> debianTemplateFiles();

}  // namespace marlet
