// The runner's script reader over arbitrary bytes: every byte is either in
// a line, a newline, or marks its line in error (a NUL); the words of a
// line hold no white space; no line is swallowed.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/sim/script_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!f)
        return 0;
    std::string line;
    std::string error;
    size_t consumed = 0;
    bool cut = false;  // a line beyond SIM_MAX_LINE keeps only its start
    while (sim_read_line(f, line, error)) {
        bool has_nul = memchr(line.data(), 0, line.size()) != nullptr;
        if (has_nul != (error.find("NUL") != std::string::npos) || line.find('\n') != std::string::npos)
            abort();
        consumed += line.size() + 1;
        cut = cut || line.size() == SIM_MAX_LINE;
        for (const std::string &word : sim_split_words(line)) {
            for (char c : word) {
                if (isspace(static_cast<unsigned char>(c)))
                    abort();
            }
            if (word.empty() || word[0] == '#')
                abort();
        }
    }
    fclose(f);
    if (!cut && consumed < size)
        abort();
    return 0;
}
