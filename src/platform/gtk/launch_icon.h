#pragma once

#include <filesystem>

namespace marlet {

// Writes a size x size PNG icon from the middle of the image (the largest centred square,
// scaled). False when the image cannot be read or the icon written.
bool writeLaunchIcon(const std::filesystem::path& image, const std::filesystem::path& icon,
                     int size);

}  // namespace marlet
