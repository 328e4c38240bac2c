// The runner's `stats` command: one line of counters for long-run checks.
#pragma once
#include "tools/sim/runner.h"

std::string cmd_stats(SimContext &ctx, const std::vector<std::string> &args);
