#pragma once
// Reading and writing the user's files without losing or hanging on them:
// whatever a folder holds (FIFOs, devices, links to folders, huge sparse
// files), a read never blocks and never takes more than it was asked to, and
// a write that fails half-way leaves the earlier file as it was wherever a
// new file can take its place.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// Reads the whole regular file at `path` (a link is followed) into `text`.
// False, with `text` empty, for anything else: a FIFO, device, socket or
// folder (never opened in a way that waits), a file larger than `max_size`
// bytes (refused before reading), or a read error.
bool read_regular_file(const std::string& path, std::size_t max_size, std::string& text);

// Writes the file at `path` with `write`, which answers whether all its writes
// succeeded, and leaves the file as its owner set it up. True when the file
// at `path` is the complete new one.
// - Ordinarily the text goes into a new file beside the target, synced to the
//   disk and renamed over it once complete, with the earlier file's
//   permissions, owner and group; on false no temporary file is left and an
//   earlier file is unchanged. Its name starts with "." and ends in ".tmp".
// - An existing file the user may not write is refused and left alone.
// - Where a new file could not stand in for the earlier one, that file is
//   written in place, so that a failure can leave it cut short: a folder the
//   user may not write, a file with other hard links, an owner or group the
//   user cannot give a new file; also a device or FIFO (without waiting).
// - Symbolic links are followed, also to a file that does not exist yet
//   (created there); the links stay. A folder is refused.
bool replace_file(const std::string& path, const std::function<bool(std::FILE*)>& write);

} // namespace platform
