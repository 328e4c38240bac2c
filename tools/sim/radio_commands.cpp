/*
 * Prints the text of captured SPI frames or air packets; stray arguments return the usage text
 * before the capture is taken.
 */
#include "tools/sim/radio_commands.h"

#include "platform/sim/radio_capture.h"

std::string cmd_spi(SimContext &, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: spi";
    fputs(SIM_TakeSpiText().c_str(), stdout);
    return "";
}

std::string cmd_air(SimContext &, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: air";
    fputs(SIM_TakeAirText().c_str(), stdout);
    return "";
}
