// tavrolin-sim's script interpreter: one command a line.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct SimContext {
    int line;              // current script line, for error messages
    std::string base_dir;  // where relative output paths are resolved
    bool booted;           // the firmware was started
};

// A command's handler gets the words after the command name. It returns
// an empty string on success, else the error text.
typedef std::string (*SimCommandFn)(SimContext &ctx, const std::vector<std::string> &args);

struct SimCommand {
    const char *name;
    SimCommandFn run;
};

// The command table (commands.cpp).
extern const SimCommand sim_commands[];
extern const int num_sim_commands;

// Reads a whole decimal number min..max into *out; false for anything else.
bool sim_parse_number(const std::string &text, long long min, long long max, long long *out);

// Prints "error: line N: TEXT" on standard error and exits with status 2.
[[noreturn]] void sim_fail(const SimContext &ctx, const std::string &text);
// Ends the run: flushes output and exits with `status`.
[[noreturn]] void sim_finish(int status);
