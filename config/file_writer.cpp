#include "config/file_writer.h"

#include <cerrno>
#include <cstring>

#include "engine/misc.h"
#include "platform/files.h"
#include "platform/printf.h"

namespace {

constexpr size_t PATH_SIZE = 256;

bool save_failed;  // a save failed since CONFIG_TakeSaveFailure last looked

// Says why `path` was not saved; `err` is the errno of the failing step (0
// when the body reported the failure itself).
void report_not_saved(const char *path, int err)
{
    char what[96];
    tfp_snprintf(what, sizeof what, "not saved: %s", err ? strerror(err) : "write failed");
    FS_Report(path, what);
    save_failed = true;
}

}  // namespace

int CONFIG_WriteFileAtomically(const char *path, file_body_writer write_body, void *ctx)
{
    char temp[PATH_SIZE];
    size_t len = strlcpy(temp, path, sizeof(temp));
    if (len + sizeof(CONFIG_TEMP_SUFFIX) > sizeof(temp)) {
        report_not_saved(path, ENAMETOOLONG);
        return 0;
    }
    memcpy(temp + len, CONFIG_TEMP_SUFFIX, sizeof(CONFIG_TEMP_SUFFIX));

    FILE *file = FS_CreateFresh(temp);
    if (!file) {
        report_not_saved(path, errno);
        return 0;
    }
    errno = 0;
    bool ok = write_body(file, ctx) != 0;
    // The sync also catches a write error still held in the buffer.
    ok = FS_SyncFile(file) && ok;
    int err = errno;
    ok = fclose(file) == 0 && ok;
    if (!err)
        err = errno;
    if (ok && FS_ReplaceFile(temp, path))
        return 1;
    if (ok)
        err = errno;
    remove(temp);
    report_not_saved(path, err);
    return 0;
}

bool CONFIG_TakeSaveFailure()
{
    bool failed = save_failed;
    save_failed = false;
    return failed;
}
