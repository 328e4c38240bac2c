/*
 * Keeps the start directory as an absolute path, so names joined to it still resolve after the
 * process changes directory.
 */
#include "platform/fltk/workdir.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>

namespace {

char start_dir[PATH_MAX];

}  // namespace

void WORKDIR_Remember()
{
    if (!getcwd(start_dir, sizeof(start_dir)))
        start_dir[0] = 0;
}

bool WORKDIR_Path(char *out, size_t size, const char *name)
{
    if (!start_dir[0])
        return false;
    int n = snprintf(out, size, "%s/%s", start_dir, name);
    // snprintf returns the full length wanted, so n equal to size already means a cut path.
    return n > 0 && static_cast<size_t>(n) < size;
}
