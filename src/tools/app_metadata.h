#pragma once

#include <filesystem>
#include <string>

#include "foundation/result.h"

namespace marlet {

// What config.xml says of the application for the people who install it: the widget's `id` and
// `version` attributes, and the text of its `name`, `description`, `author` (with its `email`
// attribute) and `license` elements, each with surrounding white space trimmed and inner runs
// of white space made one space. Missing ones are empty.
struct AppMetadata {
    std::string id;
    std::string version;
    std::string name;
    std::string description;
    std::string author;
    std::string authorEmail;
    std::string license;
};

// The metadata, or why config.xml cannot be read (one line).
Result<AppMetadata> readAppMetadata(const std::filesystem::path& configFile);

}  // namespace marlet
