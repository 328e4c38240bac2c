/*
 * Loads one protocol at a time and passes commands and queries to its handler or, where it has
 * none, to the registry table. PROTOCOL_InitModules probes the chips by loading protocols in turn,
 * then either raises the module dialog or calls PROTOCOL_Init. A start runs deinit, load, safety
 * check and INIT in that order, and a failed check leaves the protocol started but not running.
 * The bits in proto_state carry this progress, together with the bind window, to
 * PROTOCOL_CheckDialogs, which picks the dialog to show from them.
 */
#include "protocol/protocol.h"

#include <atomic>
#include <cassert>
#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "engine/ui_hooks.h"
#include "platform/clock.h"
#include "platform/emu.h"
#include "platform/stubs.h"
#include "protocol/chips/chip_select.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/modules.h"
#include "protocol/registry.h"
#include "telemetry/telemetry.h"

namespace {

constexpr int MAX_CHANNELS = NUM_OUT_CHANNELS;  // no query reports more
// Output channel c is source SRC_FIRST_CHANNEL + c.
constexpr unsigned THROTTLE_FALLBACK = SRC_FIRST_CHANNEL + 2;  // the third channel
constexpr unsigned CHANNEL_ORDER_LEN = 5;
// Bind windows end early when aileron and elevator together moved more than
// this (15 % of the ±10000 travel).
constexpr int32_t STICKS_MOVED_THRESHOLD = 3000;
// The chip-select pause behind the multi-module switch.
constexpr unsigned SWITCH_CS_IDLE_LOOPS = 20;
// The switch's four chip-select lines; a module's own lines are low.
constexpr unsigned SWITCH_CS_LINES = 0x0f;
// Full travel of a channel value.
constexpr int32_t CHANNEL_FULL_SCALE = 10000;

// The loaded protocol: its id (0 when none runs) and its handler (null
// while the framework answers for it).
unsigned proto_loaded;
ProtoCmdsFn PROTO_Cmds;
// Indexed by protocol id, null for the registry's own handler. PROTOCOL_Load reads it, so a change
// takes effect at the next load.
ProtoCmdsFn replaced_handler[PROTOCOL_COUNT];

// Written by the main loop and by protocol callbacks in interrupt context:
// every change is one atomic operation, so neither side loses the other's.
std::atomic<uint8_t> proto_state;
// The bind window's end; only read while the window is open and not endless.
std::atomic<uint32_t> bind_time;
std::atomic<bool> bind_endless;
// Stick positions when the bind window opened.
std::atomic<int32_t> ail_start, ele_start;

// Indexed by module with null gaps: if only the CC2500 fails, slot 2 holds its name and the other
// slots stay null.
const char *missing_modules[NUM_TX_MODULES];

bool protocol_loaded()
{
    return proto_loaded != PROTOCOL_NONE;
}

// The loaded protocol's answer; callers handle the no-protocol case.
intptr_t ask(ProtoCmds cmd)
{
    assert(protocol_loaded());
    return PROTO_Cmds ? PROTO_Cmds(cmd) : PROTOCOL_DefaultAnswer(proto_loaded, cmd);
}

int cap_channels(intptr_t n)
{
    // Limits the top only; a negative count passes through, so PROTOCOL_ChannelsToSend raises it
    // to 0 beforehand.
    return n > MAX_CHANNELS ? MAX_CHANNELS : static_cast<int>(n);
}

int reset_chip(Module m)
{
    switch (m) {
    case MODULE_CYRF6936: return CYRF_Reset();
    case MODULE_A7105: return A7105_Reset();
    case MODULE_CC2500: return CC2500_Reset();
    case MODULE_NRF24L01: return NRF24L01_Reset();
    default: return 0;
    }
}

int32_t stick_input(unsigned control)
{
    return CHAN_ReadInput(static_cast<int>(MIXER_MapChannel(control)));
}

int32_t magnitude(int32_t v)
{
    return v < 0 ? -v : v;
}

// Whether safety requirement `rule` fails at `percent`.
bool unsafe(uint8_t rule, int32_t percent)
{
    switch (rule) {
    // Callers truncate to whole percent toward zero: -9899 becomes -98 and still fails, -9900
    // becomes -99 and passes.
    case SAFE_MIN: return percent >= -98;
    // With the same truncation, values from -199 to 199 count as zero.
    case SAFE_ZERO: return percent < -1 || percent > 1;
    case SAFE_MAX: return percent <= 98;
    default: return false;
    }
}

bool module_behind_switch(unsigned module)
{
    // The first test keeps the switch itself and MODULE_NONE out, so only the four radio chips can
    // count as behind it.
    return module < MODULE_MULTIMOD && Transmitter.module_enable[MODULE_MULTIMOD].port != 0 &&
           Transmitter.module_enable[module].port == SWITCH_PORT;
}

void chip_select_pause(unsigned module)
{
    if (!module_behind_switch(module))
        return;
    // Volatile, or the compiler could drop the empty loop and the pause with it.
    volatile unsigned idle = 0;
    while (idle < SWITCH_CS_IDLE_LOOPS)
        idle = idle + 1;
}

}  // namespace

// ---- Registry queries ----

Module get_module(unsigned id)
{
    return id < PROTOCOL_COUNT ? ProtocolTable[id].module : MODULE_NONE;
}

const char *PROTOCOL_GetName(unsigned id)
{
    return id < PROTOCOL_COUNT ? ProtocolNames[id] : "";
}

bool PROTOCOL_HasModule(unsigned id)
{
    const Module m = get_module(id);
    // MODULE_NONE is tested first, so a protocol without a radio chip never looks up a port.
    return m == MODULE_NONE || Transmitter.module_enable[m].port != 0;
}

bool PROTOCOL_HasPowerAmp(unsigned id)
{
    const Module m = get_module(id);
    return m != MODULE_NONE && (Transmitter.module_poweramp & (1u << m));
}

void PROTOCOL_Load()
{
    const unsigned id = Model.protocol;
    // Cleared before the checks, so an early return leaves no protocol loaded rather than the
    // previous one.
    PROTO_Cmds = nullptr;
    proto_loaded = PROTOCOL_NONE;
    if (id == PROTOCOL_NONE || id >= PROTOCOL_COUNT || !PROTOCOL_HasModule(id))
        return;
    proto_loaded = id;
    PROTO_Cmds = replaced_handler[id] ? replaced_handler[id] : ProtocolTable[id].cmds;
    PROTOCOL_SetSwitch(get_module(id));
    // These queries go through ask(), so proto_loaded and PROTO_Cmds must be set by now. A
    // protocol without telemetry leaves the record as it was.
    if (PROTOCOL_GetTelemetryState() != -1)
        TELEMETRY_Clear(PROTOCOL_GetTelemetryType());
}

unsigned PROTOCOL_LoadedId()
{
    return proto_loaded;
}

void PROTOCOL_SetHandler(ProtoCmdsFn cmds)
{
    // Leaves proto_loaded alone: with no protocol loaded, queries still give their defaults and
    // never reach this handler. Null sends them to the table.
    PROTO_Cmds = cmds;
}

void PROTOCOL_ReplaceHandler(unsigned id, ProtoCmdsFn cmds)
{
    assert(id < PROTOCOL_COUNT);
    // The assertion vanishes in builds with NDEBUG; this test still prevents a write past the
    // array.
    if (id < PROTOCOL_COUNT)
        replaced_handler[id] = cmds;
}

intptr_t PROTOCOL_DefaultAnswer(unsigned id, ProtoCmds cmd)
{
    const ProtocolEntry *e = PROTOCOL_GetEntry(id);
    if (!e || id == PROTOCOL_NONE)
        return 0;
    switch (cmd) {
    case PROTO_CMD_DEINIT:
    case PROTO_CMD_RESET:
        // 0 means that nothing was probed, and PROTOCOL_InitModules then tries the module's next
        // protocol.
        if (!e->handles_reset)
            return 0;
        // Stopped first, so that no timer callback uses the chip while it is being reset.
        CLOCK_StopTimer();
        // A driver result of 0 counts as failure too, since 0 is reserved here for "not probed".
        return reset_chip(e->module) > 0 ? 1 : -1;
    default: return PROTOCOL_TableAnswer(id, cmd);
    }
}

int PROTOCOL_AutoBindEnabled()
{
    return protocol_loaded() ? static_cast<int>(ask(PROTO_CMD_AUTOBIND)) : 1;
}

int PROTOCOL_NumChannels()
{
    return protocol_loaded() ? cap_channels(ask(PROTO_CMD_NUM_CHANNELS)) : MAX_CHANNELS;
}

int PROTOCOL_DefaultNumChannels()
{
    return protocol_loaded() ? cap_channels(ask(PROTO_CMD_DEFAULT_CHANNELS)) : MAX_CHANNELS;
}

uint32_t PROTOCOL_CurrentID()
{
    return protocol_loaded() ? static_cast<uint32_t>(ask(PROTO_CMD_CURRENT_ID)) : 0;
}

const char *const *PROTOCOL_GetOptions()
{
    return protocol_loaded() ? reinterpret_cast<const char *const *>(ask(PROTO_CMD_GET_OPTIONS)) : nullptr;
}

void PROTOCOL_SetOptions()
{
    if (protocol_loaded())
        ask(PROTO_CMD_SET_OPTIONS);
}

int PROTOCOL_GetTelemetryState()
{
    return protocol_loaded() ? static_cast<int>(ask(PROTO_CMD_TELEMETRY_STATE)) : -1;
}

int PROTOCOL_GetTelemetryType()
{
    return protocol_loaded() ? static_cast<int>(ask(PROTO_CMD_TELEMETRY_TYPE)) : TELEM_DOVE;
}

void PROTOCOL_ResetTelemetry()
{
    if (protocol_loaded())
        ask(PROTO_CMD_RESET_TELEMETRY);
}

const uint8_t *PROTOCOL_ChannelOrder()
{
    // Goes by the model's protocol, not the loaded one, so the order is available even when the
    // module is absent.
    return Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : nullptr;
}

int PROTOCOL_MapChannel(int input, int fallback)
{
    const uint8_t *map = PROTOCOL_ChannelOrder();
    // With EATRG {2, 1, 3, 4, 17}, input 1 (aileron) is found at k = 1 and gives the second output
    // channel.
    if (map)
        for (unsigned k = 0; k < CHANNEL_ORDER_LEN; k++)
            if (map[k] == input)
                return static_cast<int>(SRC_FIRST_CHANNEL + k);
    return fallback;
}

// ---- Life cycle ----

void PROTOCOL_DeInit()
{
    // The timer stops before the handler is told, so no callback is started by it during the
    // deinit.
    CLOCK_StopTimer();
    if (protocol_loaded())
        ask(PROTO_CMD_DEINIT);
    // Drops every bit at once, including an open bind window and the dialog flags.
    proto_state = 0;
}

void PROTOCOL_Init(int force)
{
    if (!force && (proto_state & PROTO_ST_MODULE_DIALOG))
        return;
    // Must come before the load, while PROTO_Cmds still points to the old protocol's handler.
    PROTOCOL_DeInit();
    PROTOCOL_Load();
    // A plain store that wipes the other bits, so it has to precede INIT: a bind window opened by
    // the handler during INIT would otherwise be lost.
    proto_state = PROTO_ST_STARTED;
    // Returning here leaves STARTED without RUNNING, the combination PROTOCOL_WaitingForSafe looks
    // for.
    if (!force && PROTOCOL_CheckSafe())
        return;
    proto_state.fetch_or(PROTO_ST_RUNNING);
    if (protocol_loaded())
        ask(PROTO_CMD_INIT);
    else
        CLOCK_StopTimer();
}

void PROTOCOL_Bind()
{
    if (!(proto_state & PROTO_ST_STARTED))
        PROTOCOL_Init(0);
    // Tested again because the start above may have been held by the safety check or the module
    // dialog; bind is then not sent.
    if ((proto_state & PROTO_ST_RUNNING) && protocol_loaded())
        ask(PROTO_CMD_BIND);
}

uint8_t PROTOCOL_GetState()
{
    // Read once, so the assertion and the result refer to the same moment even if an interrupt
    // changes the state.
    const uint8_t state = proto_state;
    // Only a started protocol runs.
    assert(!(state & PROTO_ST_RUNNING) || (state & PROTO_ST_STARTED));
    return state;
}

bool PROTOCOL_WaitingForSafe()
{
    return (proto_state & (PROTO_ST_STARTED | PROTO_ST_RUNNING)) == PROTO_ST_STARTED;
}

unsigned PROTOCOL_SafetySource(unsigned entry)
{
    if (entry == 0)
        return static_cast<unsigned>(PROTOCOL_MapChannel(INP_THROTTLE, THROTTLE_FALLBACK));
    return entry;
}

int32_t PROTOCOL_SafetySourceValue(unsigned source)
{
    if (source >= SRC_FIRST_CHANNEL && source < SRC_FIRST_PPM)
        return MIXER_GetChannel(source - SRC_FIRST_CHANNEL, APPLY_SAFETY);
    if (source <= NUM_SOURCES)
        return MIXER_GetInputs()[source];
    return 0;
}

uint64_t PROTOCOL_CheckSafe()
{
    uint64_t unsafe_set = 0;
    for (unsigned i = 0; i <= NUM_SOURCES; i++) {
        const uint8_t rule = Model.safety[i];
        if (rule == SAFE_NONE)
            continue;
        // Channel units to percent: 10000 becomes 100.
        const int32_t percent = PROTOCOL_SafetySourceValue(PROTOCOL_SafetySource(i)) / 100;
        // The 1 is 64 bits wide because a plain int could not hold the bits of the higher entries.
        if (unsafe(rule, percent))
            unsafe_set |= uint64_t{1} << i;
    }
    return unsafe_set;
}

// ---- Bind window ----

void PROTOCOL_SetBindState(int32_t duration)
{
    if (duration == 0) {
        proto_state.fetch_and(static_cast<uint8_t>(~PROTO_ST_BINDING));
        return;
    }
    // The end, the endless flag and the stick sample are stored before the BINDING bit, so whoever
    // sees a newly opened window also finds its values.
    bind_endless = duration == BIND_ENDLESS;
    bind_time = CLOCK_getms() + static_cast<uint32_t>(duration);
    PROTOCOL_SticksMoved(1);
    proto_state.fetch_or(PROTO_ST_BINDING);
}

int32_t PROTOCOL_Binding()
{
    if (!(proto_state & PROTO_ST_BINDING))
        return 0;
    if (bind_endless)
        return -1;
    // The signed difference stays right when the millisecond counter wraps: an end of 0x10 seen at
    // 0xfffffff0 gives 32 ms left. Past the end it turns negative and is reported as 1.
    const int32_t left = static_cast<int32_t>(bind_time - CLOCK_getms());
    return left > 1 ? left : 1;
}

int PROTOCOL_SticksMoved(int init)
{
    const int32_t ail = stick_input(INP_AILERON);
    const int32_t ele = stick_input(INP_ELEVATOR);
    if (init) {
        ail_start = ail;
        ele_start = ele;
        return 0;
    }
    // The two movements add up: 1600 on aileron and 1500 on elevator give 3100 and count as moved,
    // while exactly 3000 does not.
    return magnitude(ail - ail_start) + magnitude(ele - ele_start) > STICKS_MOVED_THRESHOLD;
}

// ---- Dialogs and the start-up probe ----

void PROTOCOL_CheckDialogs()
{
    const uint8_t state = proto_state;
    // One branch runs per call, in order of precedence: missing modules, then safety, then
    // binding.
    if (state & PROTO_ST_MODULE_DIALOG) {
        if (UI_DialogVisible())
            return;
        // Cleared before the call below, which would otherwise return at once because of this bit.
        proto_state.fetch_and(static_cast<uint8_t>(~PROTO_ST_MODULE_DIALOG));
        PROTOCOL_Init(0);
    } else if (PROTOCOL_WaitingForSafe()) {
        UI_ShowSafetyDialog();
    } else if (PROTOCOL_Binding()) {
        // The flag is 0 on the first call of a window and non-zero once the dialog has been shown.
        UI_ShowBindingDialog(state & PROTO_ST_BIND_DIALOG);
        proto_state.fetch_or(PROTO_ST_BIND_DIALOG);
    } else if (state & PROTO_ST_BIND_DIALOG) {
        // Reached when the window has closed but the dialog bit is still set; clearing the bit
        // makes the sound play once.
        UI_CloseBindingDialog();
        MUSIC_Play(MUSIC_DONE_BINDING);
        proto_state.fetch_and(static_cast<uint8_t>(~PROTO_ST_BIND_DIALOG));
    }
}

void PROTOCOL_InitModules()
{
    memset(missing_modules, 0, sizeof missing_modules);
    PROTOCOL_SetSwitch(MODULE_NONE);
    const uint32_t saved_protocol = Model.protocol;
    bool any_missing = false;
    for (unsigned m = 0; m < MODULE_MULTIMOD; m++) {
        if (!Transmitter.module_enable[m].port)
            continue;
        for (unsigned id = 1; id < PROTOCOL_COUNT; id++) {
            if (get_module(id) != m)
                continue;
            // PROTOCOL_Load takes its id from the model, so the probe borrows this field and puts
            // the saved id back after the loop.
            Model.protocol = id;
            PROTOCOL_Load();
            if (!protocol_loaded())
                continue;
            const intptr_t answer = ask(PROTO_CMD_RESET);
            if (answer == 0)
                continue;
            if (answer < 0) {
                missing_modules[m] = MODULE_NAME[m];
                any_missing = true;
                // With the port at 0, PROTOCOL_HasModule refuses this chip's protocols from now
                // on. FORCE_MODULES keeps the port, but the module is still reported as missing.
                if (!(Transmitter.extra_hardware & FORCE_MODULES))
                    Transmitter.module_enable[m].port = 0;
            }
            // The first non-zero answer, good or bad, settles the module.
            break;
        }
    }
    // The port is tested first because PROTOCOL_SetSwitch also returns 0 when there is no switch.
    if (Transmitter.module_enable[MODULE_MULTIMOD].port && !PROTOCOL_SetSwitch(MODULE_NONE)) {
        missing_modules[MODULE_MULTIMOD] = MODULE_NAME[MODULE_MULTIMOD];
        any_missing = true;
    }
    // The model's own handler again, so that its options are read and
    // saved against its own table.
    Model.protocol = saved_protocol;
    PROTOCOL_Load();
    if (any_missing) {
        // Holds back PROTOCOL_Init(0) until PROTOCOL_CheckDialogs finds the dialog closed.
        proto_state.fetch_or(PROTO_ST_MODULE_DIALOG);
        UI_ShowModuleDialog(missing_modules);
    } else {
        PROTOCOL_Init(0);
    }
}

// ---- Multi-module switch and chip selects ----

int PROTOCOL_SetSwitch(unsigned module)
{
    if (!Transmitter.module_enable[MODULE_MULTIMOD].port)
        return 0;
    const unsigned value = static_cast<unsigned>(SPI_ProtoGetPinConfig(static_cast<int>(module), 0));
    // The exclusive or inverts the four chip-select bits, for example 0x01 becomes 0x0e.
    return SPI_ConfigSwitch(SWITCH_CS_LINES, value ^ SWITCH_CS_LINES);
}

void PROTO_CS_LO(unsigned module)
{
    chip_select_pause(module);
    SPI_ProtoSelect(static_cast<int>(module));
}

void PROTO_CS_HI(unsigned module)
{
    chip_select_pause(module);
    SPI_ProtoDeselect(static_cast<int>(module));
}

// ---- Helpers for modules ----

int PROTOCOL_Option(int slot)
{
    return slot >= 0 && slot < NUM_PROTO_OPTS ? Model.proto_opts[slot] : 0;
}

int32_t PROTOCOL_ScaleChannelWide(unsigned ch, int32_t scale, int32_t center)
{
    const int32_t v = ch < NUM_OUT_CHANNELS ? Channels[ch] : 0;
    // Not limited to full travel: a channel at 12000 with scale 100 and centre 50 gives 170. The
    // product is 64 bits wide so that it cannot overflow.
    return static_cast<int32_t>(int64_t{v} * scale / 10000) + center;
}

int32_t scale_channel(unsigned ch, int32_t lo, int32_t hi)
{
    int32_t v = ch < NUM_OUT_CHANNELS ? Channels[ch] : 0;
    if (v > CHANNEL_FULL_SCALE)
        v = CHANNEL_FULL_SCALE;
    else if (v < -CHANNEL_FULL_SCALE)
        v = -CHANNEL_FULL_SCALE;
    const int64_t span = int64_t{hi} - lo;
    // Maps -10000 to lo and 10000 to hi, rounding the offset toward zero: 5000 with lo 0 and hi
    // 255 gives 15000 * 255 / 20000 = 191. With lo above hi the span is negative and the direction
    // reverses.
    return static_cast<int32_t>(lo + (v + CHANNEL_FULL_SCALE) * span / (2 * CHANNEL_FULL_SCALE));
}

unsigned PROTOCOL_ChannelsToSend(unsigned id)
{
    // Asks the table rather than the handler, so `id` need not be the loaded protocol.
    const intptr_t max = PROTOCOL_TableAnswer(id, PROTO_CMD_NUM_CHANNELS);
    const unsigned limit = static_cast<unsigned>(cap_channels(max < 0 ? 0 : max));
    return Model.num_channels < limit ? Model.num_channels : limit;
}
