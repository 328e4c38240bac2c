/*
 * Parses hardware.ini into Transmitter through a handler called for each line. Lines before the
 * first section set the extra switches and the transmitter id; lines under "modules" are split
 * into a prefix and a module name, which selects the array slot or bit to change. What the file
 * does not name keeps its earlier value, so defaults must be in place before the load.
 */
#include "config/hardware.h"

#include <cstring>

#include "config/fields.h"
#include "config/ini.h"
#include "config/tx.h"
#include "platform/emu.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"

namespace {

static_assert(static_cast<int>(MODULE_NONE) == NUM_TX_MODULES, "one enable pin per radio module");

// A module key is a six-letter prefix ("enable", "has_pa", "config"), one
// separator character and the module name.
constexpr size_t MODULE_NAME_POS = 7;

int find_module(const char *name)
{
    for (int m = 0; m < NUM_TX_MODULES; m++) {
        if (mapstrcasecmp(name, MODULE_NAME[m]) == 0)
            return m;
    }
    return -1;
}

int module_key(const char *key, const char *value)
{
    if (mapstrcasecmp(key, "force") == 0) {
        // A zero does not clear a flag that is already set.
        if (ini_number(value, 10) != 0)
            Transmitter.extra_hardware |= FORCE_MODULES;
        return 1;
    }
    // Shorter keys have no module name (and must not be read past their end).
    if (strlen(key) <= MODULE_NAME_POS)
        return 0;
    // The separator at index 6 is skipped unchecked.
    int m = find_module(key + MODULE_NAME_POS);
    if (m < 0)
        return 0;
    if (CONFIG_HasPrefix(key, "enable"))
        return MCU_SetPin(&Transmitter.module_enable[m], value);
    if (CONFIG_HasPrefix(key, "has_pa")) {
        // Module m owns bit m: module 2 sets or clears 0x04 and leaves the other bits alone.
        uint8_t bit = static_cast<uint8_t>(1u << m);
        if (ini_number(value, 10) != 0)
            Transmitter.module_poweramp |= bit;
        else
            Transmitter.module_poweramp &= static_cast<uint8_t>(~bit);
        return 1;
    }
    if (CONFIG_HasPrefix(key, "config")) {
        Transmitter.module_config[m] = static_cast<uint8_t>(ini_number(value, 16));
        return 1;
    }
    return 0;
}

int hardware_handler(void *, const char *section, const char *key, const char *value)
{
    if (section[0] == 0) {
        if (mapstrcasecmp(key, "extra-switches") == 0)
            CHAN_SetSwitchCfg(value);
        else if (mapstrcasecmp(key, "txid") == 0)
            Transmitter.txid = static_cast<uint32_t>(ini_number(value, 16));
        // Unknown keys above the first section are accepted too.
        return 1;
    }
    if (mapstrcasecmp(section, "modules") == 0)
        return module_key(key, value);
    return 0;
}

}  // namespace

int CONFIG_LoadHardware()
{
    return CONFIG_IniParse("hardware.ini", hardware_handler, nullptr);
}
