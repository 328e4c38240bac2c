// The directory the emulator was started in. The firmware changes into its
// file-system root when it mounts it; the emulator's own files (the joystick
// mapping, screenshots) stay beside that root, in this directory.
#pragma once
#include <cstddef>

// Remembers the current directory; call before the firmware starts.
void WORKDIR_Remember();
// `name` inside the start directory, written to `out`; false when it does
// not fit (or no directory was remembered).
bool WORKDIR_Path(char *out, size_t size, const char *name);
