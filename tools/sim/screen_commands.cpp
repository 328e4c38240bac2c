#include "tools/sim/screen_commands.h"

#include <cstdio>

#include "platform/png.h"
#include "platform/sim/screen_capture.h"

std::string cmd_screen(SimContext &, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: screen";
    fputs(SIM_ScreenText().c_str(), stdout);
    return "";
}

std::string cmd_png(SimContext &ctx, const std::vector<std::string> &args)
{
    if (args.size() != 1)
        return "usage: png FILE";
    // The runner works inside the file-system root; a relative name means
    // the directory the runner was started in.
    std::string path = args[0][0] == '/' ? args[0] : ctx.base_dir + "/" + args[0];
    if (!PNG_WriteScreen(path.c_str()))
        return "cannot write " + args[0];
    return "";
}
