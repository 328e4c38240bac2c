/*
 * Turns script text into commands in two steps: one function reads a raw line, the other cuts it
 * into words. Neither keeps state between calls.
 */
#include "tools/sim/script_reader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

bool sim_read_line(FILE *in, std::string &line, std::string &error)
{
    line.clear();
    error.clear();
    int c;
    bool any = false;
    while ((c = getc(in)) != EOF) {
        // Set by the newline too, so a blank line is not taken for the end, and a last line
        // without a newline is still returned.
        any = true;
        if (c == '\n')
            break;
        if (c == 0 && error.empty())
            error = "a NUL byte in the line";
        // Excess bytes are read and dropped, so the next call starts at a fresh line.
        if (line.size() < SIM_MAX_LINE)
            line += static_cast<char>(c);
        else if (error.empty())
            error = "line longer than " + std::to_string(SIM_MAX_LINE) + " bytes";
    }
    return any;
}

std::vector<std::string> sim_split_words(std::string line)
{
    for (size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
        if (hash == 0 || isspace(static_cast<unsigned char>(line[hash - 1]))) {
            line.resize(hash);
            break;
        }
    }
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isspace(static_cast<unsigned char>(line[i])))
            i++;
        size_t start = i;
        while (i < line.size() && !isspace(static_cast<unsigned char>(line[i])))
            i++;
        // Trailing space leaves an empty run here, which must not become a word.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}
