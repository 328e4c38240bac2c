// The runner's script reader: cuts the script into lines and lines into
// words. Kept apart from the commands so that it can be fuzzed alone.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Longest script line accepted.
constexpr size_t SIM_MAX_LINE = 65536;

// Reads the next line of `in` into `line` (without its newline). Returns
// false at the end of the script. A line holding a NUL byte or longer than
// SIM_MAX_LINE sets `error` (the line is not run).
bool sim_read_line(FILE *in, std::string &line, std::string &error);

// The words of a line with its comment cut off: a comment starts at a '#'
// that begins a word (a lone '#' later in a line is the key named '#').
std::vector<std::string> sim_split_words(std::string line);
