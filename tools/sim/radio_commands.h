// tavrolin-sim's radio commands: the SPI frames and the packets on the air
// since the previous call of the same command.
#pragma once
#include "tools/sim/runner.h"

std::string cmd_spi(SimContext &ctx, const std::vector<std::string> &args);
std::string cmd_air(SimContext &ctx, const std::vector<std::string> &args);
