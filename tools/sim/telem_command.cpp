/*
 * Writes telemetry values straight into the firmware's Telemetry record and marks them updated,
 * with no receiver involved. It also holds the number parser that other commands use for their
 * ranges.
 */
#include "tools/sim/telem_command.h"

#include <cerrno>
#include <cstdlib>

#include "telemetry/telemetry.h"

namespace {

// Stores `value` where TELEMETRY_GetValue(id) reads it.
void store(unsigned id, int32_t value)
{
    TelemetryGps &g = Telemetry.gps;
    switch (id) {
    case TELEM_GPS_LAT: g.latitude = value; break;
    case TELEM_GPS_LONG: g.longitude = value; break;
    case TELEM_GPS_ALT: g.altitude = value; break;
    case TELEM_GPS_SPEED: g.velocity = value; break;
    case TELEM_GPS_TIME: g.time = static_cast<uint32_t>(value); break;
    case TELEM_GPS_HEADING: g.heading = static_cast<uint16_t>(value); break;
    // The cast keeps the low 8 bits, so 300 is stored as 44.
    case TELEM_GPS_SATCOUNT: g.satcount = static_cast<uint8_t>(value); break;
    default: Telemetry.value[id] = value; break;
    }
}

}  // namespace

bool sim_parse_number(const std::string &text, long long min, long long max, long long *out)
{
    // strtoll would turn an empty text into 0 and leave *end at the terminator, passing the checks
    // below.
    if (text.empty())
        return false;
    char *end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    long long v = strtoll(text.c_str(), &end, 10);
    // *end catches trailing characters, as in "12x".
    if (errno || *end || v < min || v > max)
        return false;
    *out = v;
    return true;
}

std::string cmd_telem(SimContext &, const std::vector<std::string> &args)
{
    long long id, value;
    if (args.size() != 2 || !sim_parse_number(args[0], 1, TELEM_NUM_IDS - 1, &id) ||
        !sim_parse_number(args[1], INT32_MIN, INT32_MAX, &value))
        return "usage: telem ID VALUE (ID 1.." + std::to_string(TELEM_NUM_IDS - 1) + ")";
    // The firmware is parked between commands, so nothing races this write.
    store(static_cast<unsigned>(id), static_cast<int32_t>(value));
    TELEMETRY_SetUpdated(static_cast<unsigned>(id));
    return "";
}
