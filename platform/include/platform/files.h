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

// Writes the file at `path` with the text `write` puts into its stream (a
// stream in memory; `write` answers whether all its writes succeeded) and
// leaves the file as its owner set it up. True when the file at `path` is the
// complete new one; on false an earlier file keeps its bytes, unless even
// writing them back failed (a failing disk).
// - Ordinarily the text goes into a new file beside the target, synced to the
//   disk and renamed over it once complete, with the earlier file's
//   permissions, owner and group; on false no temporary file is left. Its
//   name starts with "." and ends in ".tmp".
// - An existing file the user may not write is refused and left alone.
// - Where a new file could not stand in for the earlier one (a folder the user
//   may not write, a file with other hard links, an owner or group the user
//   cannot give a new file), that file is written in place: the space is
//   taken first, and on a failure its earlier bytes and length are put back.
//   Such a file must be one the user may read, of at most 64 MiB. A device or
//   FIFO is written in place too, without waiting; nothing is kept there.
// - Symbolic links are followed, in the folders and the last name, also to a
//   file that does not exist yet (created there); the links stay. A link in a
//   sticky folder that everyone may write is followed only when the user or
//   the folder's owner owns it, as with Linux's fs.protected_symlinks, also
//   where that is off. A folder is refused.
bool replace_file(const std::string& path, const std::function<bool(std::FILE*)>& write);

} // namespace platform
