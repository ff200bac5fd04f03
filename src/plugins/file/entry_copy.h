#pragma once

#include <string>

namespace marlet {

// Copies the file or directory open at `source` (for reading, not as a path) to the new name
// `name` in the folder open at `folder`. The copy is made under a temporary name and renamed
// into place only once it is complete: on failure nothing appears at `name` and the partial
// copy is removed. With replace false an entry already at `name` fails the copy (EEXIST);
// with replace true the finished copy takes the place of a file or an empty directory there.
// Inside a directory, links are copied as links and other special files are refused
// (ENOTSUP). Returns 0 or an errno value.
int copyEntryInto(int source, int folder, const std::string& name, bool replace);

// Whether the directory open at `folder` is the directory open at `directory` or lies inside
// it, by the identity of the directories on the way up (links and other names for the same
// folders cannot hide it).
bool isSameOrInside(int folder, int directory);

}  // namespace marlet
