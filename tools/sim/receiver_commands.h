// tavrolin-sim's commands for the other end of the air: packets queued for
// a chip to receive, and the virtual receiver with its servos, sensors and
// packet loss.
#pragma once
#include "tools/sim/runner.h"

std::string cmd_rx(SimContext &ctx, const std::vector<std::string> &args);
std::string cmd_receiver(SimContext &ctx, const std::vector<std::string> &args);
std::string cmd_servo(SimContext &ctx, const std::vector<std::string> &args);
std::string cmd_sensor(SimContext &ctx, const std::vector<std::string> &args);
std::string cmd_loss(SimContext &ctx, const std::vector<std::string> &args);
