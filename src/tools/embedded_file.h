#pragma once

#include <span>

#include "foundation/embedded_file.h"

namespace marlet {

// The new application's files: templates/app/ and the page bridge script as www/marlet.js.
std::span<const EmbeddedFile> appTemplateFiles();

// What a Debian package of an application gets besides its folder (templates/debian/).
std::span<const EmbeddedFile> debianTemplateFiles();

}  // namespace marlet
