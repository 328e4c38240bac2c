// The firmware's access to the files under the file-system root.
//
// Reading takes only regular files of a size no real configuration file
// reaches, and never waits: a FIFO, a device or a folder standing where a
// file should be reads as a bad file. Saving creates its temporary file
// afresh (never through a link or into a FIFO) and puts file and folder on
// the disk before and after the rename, so a power loss leaves either the
// old or the new file.
#pragma once
#include <cstdio>

// The largest file read: models are a few kB, the largest shipped file is
// under 20 kB.
constexpr long FS_MAX_READ_SIZE = 256 * 1024;

// Opens `path` for reading. A missing file gives null silently; a file that
// is not regular, is larger than FS_MAX_READ_SIZE or cannot be opened gives
// null and a line on standard error.
FILE *FS_OpenRegularFile(const char *path);

// Creates `path` for writing as a new file. Whatever stands at that name (a
// file, a link, a FIFO, an empty folder) is removed first; the file is
// created exclusively and never through a link. Null with errno on failure.
FILE *FS_CreateFresh(const char *path);

// Flushes `file` and puts its data on the disk; false with errno on failure.
bool FS_SyncFile(FILE *file);

// Renames `from` over `to` and puts the folder entry on the disk; false with
// errno on failure.
bool FS_ReplaceFile(const char *from, const char *to);

// Says on standard error, with the program's name, that `path` `what`
// (e.g. "not saved: No space left on device").
void FS_Report(const char *path, const char *what);
