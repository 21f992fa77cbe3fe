#pragma once
// Reading and writing the user's files without losing or hanging on them:
// whatever a folder holds (FIFOs, devices, links to folders, huge sparse
// files), a read never blocks and never takes more than it was asked to, and
// a write that fails half-way leaves the earlier file as it was.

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
// succeeded: into a new file beside the target, renamed over it once complete.
// True when the file at `path` is the complete new one; on false no temporary
// file is left and an earlier file is unchanged. A symbolic link is followed
// to the file it names, and a replaced file keeps its permissions. An existing
// target that is not a regular file (a device) is written in place, without
// waiting; a folder is refused. The temporary file's name starts with "."
// and ends in ".tmp".
bool replace_file(const std::string& path, const std::function<bool(std::FILE*)>& write);

} // namespace platform
