/*
 * Script commands that act on the simulated air: they check their words, turn them into numbers
 * and pass them to the AIR functions. Each returns an empty string on success or an error text,
 * which ends the run. The receiver is set up for the protocol of the current Model, and a sensor
 * value is refused while that receiver is off, so `receiver on` or `receiver bind` has to come
 * before `sensor`.
 */
#include "tools/sim/receiver_commands.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/model.h"
#include "platform/air/air.h"
#include "platform/clock.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"

namespace {

// Returns the index into MODULE_NAME, or -1 when no name matches. The comparison is exact, case
// included.
int module_by_name(const std::string &name)
{
    for (int m = 0; m < MODULE_NONE; m++) {
        if (name == MODULE_NAME[m])
            return m;
    }
    return -1;
}

// Both characters are checked first because strtoul alone would also take a sign or leading space,
// such as "+5". "7f" gives 127; on failure *out is left untouched.
bool parse_hex_byte(const std::string &text, uint8_t *out)
{
    if (text.size() != 2 || !isxdigit(static_cast<unsigned char>(text[0])) ||
        !isxdigit(static_cast<unsigned char>(text[1])))
        return false;
    *out = static_cast<uint8_t>(strtoul(text.c_str(), nullptr, 16));
    return true;
}

std::string module_names()
{
    std::string names;
    for (int m = 0; m < MODULE_NONE; m++)
        names += std::string(m ? " " : "") + MODULE_NAME[m];
    return names;
}

}  // namespace

std::string cmd_rx(SimContext &, const std::vector<std::string> &args)
{
    const std::string usage = "usage: rx MODULE HEX... (MODULE one of " + module_names() + ", 1.." +
                              std::to_string(AIR_RX_BYTES) + " bytes as two hex digits each)";
    // This bound also keeps the loop below inside bytes[], which holds AIR_RX_BYTES entries.
    if (args.size() < 2 || args.size() - 1 > AIR_RX_BYTES)
        return usage;
    const int module = module_by_name(args[0]);
    if (module < 0)
        return usage;
    uint8_t bytes[AIR_RX_BYTES];
    for (size_t i = 1; i < args.size(); i++) {
        if (!parse_hex_byte(args[i], &bytes[i - 1]))
            return usage;
    }
    // Reached only once every byte has parsed, so a bad digit late in the line queues nothing.
    if (!AIR_QueueRx(module, bytes, static_cast<unsigned>(args.size() - 1)))
        return "the receive queue of " + args[0] + " is full (" + std::to_string(AIR_RX_QUEUE) + " packets)";
    return "";
}

std::string cmd_receiver(SimContext &, const std::vector<std::string> &args)
{
    const std::string usage = "usage: receiver on|bind [KIND] | receiver off";
    if (args.empty() || args.size() > 2 || (args[0] != "on" && args[0] != "bind" && args[0] != "off"))
        return usage;
    const AirReceiverMode mode = args[0] == "on"     ? AIR_RECEIVER_ON
                                 : args[0] == "bind" ? AIR_RECEIVER_BIND
                                                     : AIR_RECEIVER_OFF;
    // KIND counts from 1 in scripts and defaults to the first; AIR_SetReceiver gets it counted
    // from 0, so "on 2" passes 1.
    long long kind = 1;
    // "off" takes no KIND, so "receiver off 1" is a usage error.
    if (args.size() == 2 && (mode == AIR_RECEIVER_OFF || !sim_parse_number(args[1], 1, 255, &kind)))
        return usage;
    const unsigned kinds = AIR_ReceiverKinds(Model.protocol);
    // Both kind checks skip "off", which therefore works under a protocol without receivers.
    if (mode != AIR_RECEIVER_OFF && kinds == 0)
        return std::string("no receiver for protocol ") + PROTOCOL_GetName(Model.protocol);
    if (kind > kinds && mode != AIR_RECEIVER_OFF)
        return std::string("receiver: protocol ") + PROTOCOL_GetName(Model.protocol) + " has " +
               std::to_string(kinds) + " receiver kind" + (kinds == 1 ? "" : "s");
    AIR_SetReceiver(mode, Model.protocol, static_cast<unsigned>(kind - 1));
    return "";
}

std::string cmd_servo(SimContext &, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: servo";
    int us[AIR_MAX_SERVOS];
    // The servo positions are asked for at the current clock time, so the same command can print
    // other values later in a script.
    unsigned n = AIR_Servos(us, AIR_MAX_SERVOS, CLOCK_getms());
    for (unsigned i = 0; i < n; i++)
        printf("Ch%u %d\n", i + 1, us[i]);
    return "";
}

std::string cmd_sensor(SimContext &, const std::vector<std::string> &args)
{
    if (args.size() != 2)
        return "usage: sensor NAME VALUE (NAME a telemetry short name, VALUE as telem takes it)";
    long long value;
    if (!sim_parse_number(args[1], INT32_MIN, INT32_MAX, &value))
        return "usage: sensor NAME VALUE (VALUE a whole number)";
    char name[32];
    // Ids start at 1. Names are compared without regard to case, and the first match decides the
    // result. The name is resolved before the receiver is checked, so a misspelt name is reported
    // as unknown even with the receiver off.
    for (unsigned id = 1; id < TELEM_NUM_IDS; id++) {
        if (strcasecmp(TELEMETRY_ShortName(name, id), args[0].c_str()) == 0) {
            if (AIR_GetReceiver() == AIR_RECEIVER_OFF)
                return "sensor: the receiver is off";
            if (!AIR_SetSensor(id, static_cast<int32_t>(value)))
                return "sensor: this receiver does not report " + args[0];
            return "";
        }
    }
    return "sensor: unknown telemetry name " + args[0];
}

std::string cmd_loss(SimContext &, const std::vector<std::string> &args)
{
    long long percent;
    if (args.size() != 1 || !sim_parse_number(args[0], 0, 100, &percent))
        return "usage: loss PERCENT (0..100)";
    AIR_SetLoss(static_cast<unsigned>(percent));
    return "";
}
