// Small PhysicsFS helpers shared by every loader and writer of the game's files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qel {

// Reads a whole file from the search path. Empty optional (and a log line) when the file does
// not exist or cannot be read completely.
std::optional<std::vector<unsigned char>> readFile(const std::string& path);

// Writes a file in the write directory so that a failure at any point leaves the previous file
// untouched: the bytes go to a temporary file that then replaces the target.
bool writeFileAtomic(const std::string& path, const void* data, std::size_t size);

// The one way the game replaces a file (folder/name): a temporary file, written and synced,
// renamed over the target, then the folder synced so the rename survives a power cut. False,
// with a log line naming the file, when any step fails; the old file is then untouched. A
// symbolic link is followed to the file it names, which is replaced there: the link stays.
bool replaceFileIn(const std::filesystem::path& folder, const std::string& name, const void* data,
                   std::size_t size);

// Syncs a folder's entries (after a rename or a removal in it).
void syncFolder(const std::filesystem::path& folder);

// Why the file name of the write directory, which PhysicsFS could not open, is there but cannot
// be read: the system's reason (a permission, a link that loops), or physfsReason when the
// system opens it. Empty when there is no such file (a link to nothing counts as none).
std::string whyUnreadable(const std::string& name, const std::string& physfsReason);

// PhysicsFS as the game sets it up (after PHYSFS_init): the user preference directory as the
// write directory, first in the search path, and symbolic links followed, as players link
// their settings files into place. False when there is no preference directory.
bool useGameFolders();

// Mounts the content tree the way the game does: the folder at the root, then its five archives
// at their folder names. Failures are ignored (a missing archive adds nothing).
void mountGameContent(const std::string& contentDir);

} // namespace qel
