/*
 * Supplies fallback chip-select hooks and switch setup for the radio drivers. Selecting or
 * deselecting a module wired behind the multi-module switch first runs a short busy wait; other
 * modules go straight to the SPI call.
 */
#include "protocol/chips/chip_select.h"

#include "config/tx.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"

// Replaceable defaults: the framework's own definitions take their place.

namespace {

constexpr int SWITCH_PAUSE_LOOPS = 20;

bool behind_switch(unsigned module)
{
    return Transmitter.module_enable[MODULE_MULTIMOD].port != 0 && module < MODULE_MULTIMOD &&
           Transmitter.module_enable[module].port == SWITCH_ADDRESS;
}

void switch_pause()
{
    // Idle loop iterations the compiler keeps.
    volatile int loops = 0;
    while (loops < SWITCH_PAUSE_LOOPS)
        loops = loops + 1;
}

}  // namespace

__attribute__((weak)) void PROTO_CS_LO(unsigned module)
{
    if (behind_switch(module))
        switch_pause();
    SPI_ProtoSelect(static_cast<int>(module));
}

__attribute__((weak)) void PROTO_CS_HI(unsigned module)
{
    if (behind_switch(module))
        switch_pause();
    SPI_ProtoDeselect(static_cast<int>(module));
}

// Returns 0 and writes nothing when no switch port is configured; otherwise the low four lines get
// the inverted pin value, 0x0E becoming 0x01.
__attribute__((weak)) int PROTOCOL_SetSwitch(unsigned module)
{
    if (Transmitter.module_enable[MODULE_MULTIMOD].port == 0)
        return 0;
    const int value = SPI_ProtoGetPinConfig(static_cast<int>(module), 0);
    return SPI_ConfigSwitch(0x0F, static_cast<unsigned>(value ^ 0x0F));
}
