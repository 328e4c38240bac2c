// The runner's telemetry command: `telem ID VALUE` stores a value as a
// receiver's packet would.
#pragma once
#include "tools/sim/runner.h"

std::string cmd_telem(SimContext &ctx, const std::vector<std::string> &args);
