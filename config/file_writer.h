// The one way configuration files are saved: the whole text goes to a
// temporary file beside the target, every write and the close are checked,
// and only then does the temporary file replace the target. A failed save
// leaves the old file as it was.
#pragma once
#include <cstdio>

// Writes the body of a file; returns non-zero when every write succeeded
// (tfp_fprintf_checked reports each write).
typedef int (*file_body_writer)(FILE *file, void *ctx);

// Writes `path` through `write_body`. Returns 1 on success; on any failure
// removes the temporary file, keeps the old file and returns 0.
int CONFIG_WriteFileAtomically(const char *path, file_body_writer write_body, void *ctx);

// True once when a save failed since the last call (the screen's warning).
bool CONFIG_TakeSaveFailure();

// Suffix of the temporary file (never ".ini", so directory listings of
// models, templates and layouts never show it).
constexpr char CONFIG_TEMP_SUFFIX[] = ".tmp";
