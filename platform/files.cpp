#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr size_t DIR_SIZE = 256;

// The folder holding `path` ("." for a bare name), or false when it does not fit.
bool folder_of(const char *path, char *dir)
{
    const char *slash = strrchr(path, '/');
    if (!slash) {
        strcpy(dir, ".");
        return true;
    }
    size_t len = static_cast<size_t>(slash - path);
    if (len >= DIR_SIZE)
        return false;
    if (len == 0)
        len = 1;  // "/name": the root folder
    memcpy(dir, path, len);
    dir[len] = 0;
    return true;
}

void report_bad_file(const char *path, const char *why)
{
    char what[96];
    snprintf(what, sizeof what, "%s, read as a bad file", why);
    FS_Report(path, what);
}

}  // namespace

FILE *FS_OpenRegularFile(const char *path)
{
    // Non-blocking, so that opening a FIFO never waits for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            report_bad_file(path, strerror(errno));
        return nullptr;
    }
    struct stat st;
    const char *why = nullptr;
    if (fstat(fd, &st) != 0)
        why = strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (st.st_size > FS_MAX_READ_SIZE)
        why = "too large";
    else if (fcntl(fd, F_SETFL, 0) != 0)
        why = strerror(errno);
    FILE *file = why ? nullptr : fdopen(fd, "r");
    if (!file) {
        report_bad_file(path, why ? why : strerror(errno));
        close(fd);
    }
    return file;
}

FILE *FS_CreateFresh(const char *path)
{
    int removal_error = 0;
    if (unlink(path) != 0 && (errno == EISDIR || errno == EPERM) && rmdir(path) != 0)
        removal_error = errno;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A folder that is not empty stands there: say that, not "exists".
        if (errno == EEXIST && removal_error)
            errno = removal_error;
        return nullptr;
    }
    FILE *file = fdopen(fd, "w");
    if (!file) {
        int err = errno;
        close(fd);
        unlink(path);
        errno = err;
    }
    return file;
}

bool FS_SyncFile(FILE *file)
{
    return fflush(file) == 0 && !ferror(file) && fsync(fileno(file)) == 0;
}

bool FS_ReplaceFile(const char *from, const char *to)
{
    char dir[DIR_SIZE];
    if (!folder_of(to, dir)) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (rename(from, to) != 0)
        return false;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder (EINVAL): the rename stands.
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    int err = errno;
    close(fd);
    errno = err;
    return ok;
}

void FS_Report(const char *path, const char *what)
{
    fprintf(stderr, "%s: %s: %s\n", program_invocation_short_name, path, what);
}
