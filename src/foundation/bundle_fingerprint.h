#pragma once

#include <filesystem>
#include <string>

namespace marlet {

// A digest of what a folder holds, from each entry's identity rather than its bytes: relative
// path, type, inode, size and the modification and change times to the nanosecond. Any write,
// rename, addition or removal below the folder gives another digest (the change time moves on
// every write, even one that restores the old modification time), and reading it costs one
// stat per entry. Entries that cannot be read count as absent; a missing folder has a digest too.
std::string bundleFingerprint(const std::filesystem::path& folder);

// The web view keeps answers of the application's own files in its HTTP cache for as long as
// they said (an hour for a shipped bundle). An answer kept from a bundle that has changed since,
// by an edit between runs or an upgrade of the game, would show the old file. So before the web
// view starts, the cache folder records the digest of the bundle its answers came from; when the
// bundle's digest is another, everything in the folder is removed first. Returns whether it was.
bool emptyCacheIfBundleChanged(const std::filesystem::path& cacheFolder,
                               const std::filesystem::path& bundle);

}  // namespace marlet
