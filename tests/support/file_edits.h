#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace marlet::testing {

// Replaces the first `from` in a fixture's file with `to`; a fixture without it fails the test.
inline void replaceIn(const std::filesystem::path& file, const std::string& from,
                      const std::string& to) {
    std::string text = fileContents(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace marlet::testing
