// tavrolin-sim [--root DIR] [SCRIPT]: boots the firmware in DIR on virtual
// time and runs the script's commands (standard input without SCRIPT).
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "tools/sim/runner.h"
#include "tools/sim/script_reader.h"

// A zero ctx.line means no script line has been read yet, so option and file errors from main
// carry no line number. Command handlers return their error text to run_line, which ends the run
// here.
void sim_fail(const SimContext &ctx, const std::string &text)
{
    // _exit does not flush stdio buffers, so the output of earlier commands would be lost without
    // this; flushing first also puts it ahead of the error text.
    fflush(stdout);
    if (ctx.line > 0)
        fprintf(stderr, "error: line %d: %s\n", ctx.line, text.c_str());
    else
        fprintf(stderr, "error: %s\n", text.c_str());
    _exit(2);
}

void sim_usage()
{
    printf(
        "usage: tavrolin-sim [--root DIR] [SCRIPT]\n"
        "Boots the firmware on virtual time in DIR (default: the current directory),\n"
        "which holds filesystem/koraxt5-QS, and runs the commands of SCRIPT (standard\n"
        "input when SCRIPT is missing or \"-\"), one a line; \"#\" starts a comment.\n"
        "The first command other than \"down\" runs once start-up has finished.\n"
        "Commands:");
    for (int i = 0; i < num_sim_commands; i++)
        printf(" %s", sim_commands[i].name);
    printf(
        "\n"
        "A key K is named as on the window's keyboard (q, Q for Shift+q, ;, \\,\n"
        "Return, Escape, Left, Right, Up, Down); MS is 0..999999999 milliseconds.\n"
        "A relative FILE of png is taken from the directory the runner started in.\n"
        "A bad command prints \"error: line N: ...\" on standard error; status 2.\n");
}

void sim_finish(int status)
{
    fflush(stdout);
    fflush(stderr);
    _exit(status);
}

namespace {

// Looks the first word up in sim_commands and runs its handler with the remaining words. Blank and
// comment-only lines give no words and neither boot the firmware nor count as a command.
void run_line(SimContext &ctx, const std::string &line)
{
    std::vector<std::string> words = sim_split_words(line);
    if (words.empty())
        return;
    for (int i = 0; i < num_sim_commands; i++) {
        if (words[0] == sim_commands[i].name) {
            // Power-on waits for the first command other than `down`, so
            // that a script can hold keys at power-on.
            if (!ctx.booted && words[0] != "down") {
                // Booting comes after the name has matched, so an unknown first command fails
                // without starting the firmware, while one with bad arguments fails after it.
                SIM_Boot();
                ctx.booted = true;
            }
            std::vector<std::string> args(words.begin() + 1, words.end());
            std::string err = sim_commands[i].run(ctx, args);
            if (!err.empty())
                sim_fail(ctx, err);
            // Flushed after each command so that a program driving the runner through a pipe sees
            // the output before it sends the next line.
            fflush(stdout);
            return;
        }
    }
    sim_fail(ctx, "unknown command: " + words[0]);
}

}  // namespace

int main(int argc, char **argv)
{
    SimContext ctx{0, ".", false};
    const char *root = nullptr;
    const char *script = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            sim_usage();
            sim_finish(0);
        } else if (strcmp(argv[i], "--root") == 0) {
            if (i + 1 >= argc)
                sim_fail(ctx, "--root needs a directory");
            root = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1])
            sim_fail(ctx, std::string("unknown option: ") + argv[i]);
        else if (!script)
            script = argv[i];
        else
            sim_fail(ctx, "usage: tavrolin-sim [--root DIR] [SCRIPT]");
    }
    // The script is opened before the chdir below, so a relative SCRIPT is found from the starting
    // directory, not from DIR.
    FILE *in = stdin;
    if (script && strcmp(script, "-") != 0) {
        in = fopen(script, "r");
        if (!in)
            sim_fail(ctx, std::string("cannot open script ") + script);
    }
    char cwd[PATH_MAX];
    // Must also precede the chdir, since base_dir has to name the starting directory; if getcwd
    // fails it stays ".".
    if (getcwd(cwd, sizeof(cwd)))
        ctx.base_dir = cwd;
    if (root && chdir(root) != 0)
        sim_fail(ctx, std::string("cannot enter ") + root);

    std::string line;
    std::string error;
    while (sim_read_line(in, line, error)) {
        // Counted before the error check, and for blank lines too, so that messages give the
        // line's real position in the script.
        ctx.line++;
        if (!error.empty())
            sim_fail(ctx, error);
        run_line(ctx, line);
    }
    // An empty script, or one holding only "down" commands, still goes through a boot.
    if (!ctx.booted)
        SIM_Boot();
    sim_finish(0);
}
