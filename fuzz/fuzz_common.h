// Shared by the file-reader fuzz targets: a private working directory,
// removed when the fuzzer exits, and writing the input as one of its files.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

inline char fuzz_workdir[] = "/tmp/tavrolin-fuzz-XXXXXX";

inline void fuzz_enter_workdir()
{
    static bool entered;
    if (entered)
        return;
    if (!mkdtemp(fuzz_workdir) || chdir(fuzz_workdir) != 0)
        abort();
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(fuzz_workdir, ec);
    });
    entered = true;
}

inline void fuzz_write_file(const char *name, const uint8_t *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
}
