// The INI reader over arbitrary bytes: every delivered string must be
// terminated within the reader's buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/ini.h"

namespace {

int check_strings(void *user, const char *section, const char *key, const char *value)
{
    if (strlen(section) >= INI_SECTION_SIZE || strlen(key) >= INI_LINE_SIZE || strlen(value) >= INI_LINE_SIZE)
        abort();
    // Some answers stop the reading or mark lines in error.
    unsigned n = ++*static_cast<unsigned *>(user);
    return n % 7 == 0 ? 0 : n % 13 == 0 ? -1 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!f)
        return 0;
    unsigned calls = 0;
    int result = ini_parse_file(f, check_strings, &calls);
    fclose(f);
    if (result < 0)
        abort();
    return 0;
}
