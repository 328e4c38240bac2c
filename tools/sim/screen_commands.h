// The runner's screen commands: `screen` prints the text of the cells,
// `png FILE` writes the image.
#pragma once
#include "tools/sim/runner.h"

std::string cmd_screen(SimContext &ctx, const std::vector<std::string> &args);
std::string cmd_png(SimContext &ctx, const std::vector<std::string> &args);
