/*
 * Lets a callback write a temporary sibling of the target and renames it over the target once
 * every step has succeeded.
 */
#include "config/file_writer.h"

#include <cstring>

#include "engine/misc.h"

namespace {

constexpr size_t PATH_SIZE = 256;

}  // namespace

int CONFIG_WriteFileAtomically(const char *path, file_body_writer write_body, void *ctx)
{
    char temp[PATH_SIZE];
    size_t len = strlcpy(temp, path, sizeof(temp));
    // strlcpy returns the full length of path, so a cut copy fails here too; the suffix size
    // includes its terminator.
    if (len + sizeof(CONFIG_TEMP_SUFFIX) > sizeof(temp))
        return 0;
    memcpy(temp + len, CONFIG_TEMP_SUFFIX, sizeof(CONFIG_TEMP_SUFFIX));

    FILE *file = fopen(temp, "w");
    if (!file)
        return 0;
    bool ok = write_body(file, ctx) != 0;
    // fflush and ferror catch a write error still held in the buffer.
    ok = fflush(file) == 0 && ok && !ferror(file);
    ok = fclose(file) == 0 && ok;
    if (ok && rename(temp, path) == 0)
        return 1;
    remove(temp);
    return 0;
}
