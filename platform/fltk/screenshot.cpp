#include "platform/fltk/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/fltk/workdir.h"
#include "platform/png.h"

namespace {

constexpr int MAX_SCREENSHOTS = 9999;

// Creates the file exclusively, so that a name taken meanwhile (or a
// user's file of that name) is skipped, never overwritten.
bool reserve(const char *path)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

}  // namespace

int SCREENSHOT_Save()
{
    char name[32], path[4096];
    for (int n = 1; n <= MAX_SCREENSHOTS; n++) {
        snprintf(name, sizeof(name), "screenshot-%04d.png", n);
        if (!WORKDIR_Path(path, sizeof(path), name))
            return -1;
        if (!reserve(path)) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (PNG_WriteScreen(path))
            return n;
        unlink(path);
        return -1;
    }
    return -1;
}
