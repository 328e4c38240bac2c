// The protocol registry and life cycle.
//
// Protocol ids 0..58 index one constant table (protocol/registry.h) that
// holds every protocol's name, radio module, channel order, channel counts,
// autobind, telemetry, bind window and option table. The queries below
// answer for the protocol loaded by PROTOCOL_Load: through its command
// handler once the module exists, from the table until then.
//
// This is the framework's face, what the rest of the firmware calls. What
// the modules call besides is protocol/modules.h; what the chip drivers
// call, protocol/chips/chip_select.h.
#pragma once
#include <array>
#include <cstdint>

// Command codes understood by every protocol handler.
enum ProtoCmds : int {
    PROTO_CMD_INIT = 0,
    PROTO_CMD_DEINIT = 1,
    PROTO_CMD_BIND = 2,
    PROTO_CMD_AUTOBIND = 3,
    PROTO_CMD_NUM_CHANNELS = 4,
    PROTO_CMD_DEFAULT_CHANNELS = 5,
    PROTO_CMD_CURRENT_ID = 6,
    PROTO_CMD_GET_OPTIONS = 7,
    PROTO_CMD_SET_OPTIONS = 8,
    PROTO_CMD_TELEMETRY_STATE = 9,
    PROTO_CMD_TELEMETRY_TYPE = 10,
    PROTO_CMD_RESET_TELEMETRY = 11,
    PROTO_CMD_RESET = 12,
};

// A protocol module's command handler. The result is wide enough to carry a
// pointer (the option table of PROTO_CMD_GET_OPTIONS).
typedef intptr_t (*ProtoCmdsFn)(ProtoCmds cmd);

// Framework state bits.
enum {
    PROTO_ST_STARTED = 0x01,
    PROTO_ST_RUNNING = 0x02,
    PROTO_ST_BINDING = 0x04,
    PROTO_ST_BIND_DIALOG = 0x08,
    PROTO_ST_MODULE_DIALOG = 0x10,
};

// Radio modules; indices into Transmitter.module_enable.
enum Module : uint8_t {
    MODULE_CYRF6936 = 0,
    MODULE_A7105 = 1,
    MODULE_CC2500 = 2,
    MODULE_NRF24L01 = 3,
    MODULE_MULTIMOD = 4,
    MODULE_NONE = 5,
};
inline constexpr const char *MODULE_NAME[MODULE_NONE] = {
    "CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod",
};

enum ProtocolId : uint8_t {
    PROTOCOL_NONE,
    PROTOCOL_DOVE,
    PROTOCOL_WK2801,
    PROTOCOL_WK2601,
    PROTOCOL_WK2401,
    PROTOCOL_DSM2,
    PROTOCOL_DSMX,
    PROTOCOL_J6PRO,
    PROTOCOL_WFLY,
    PROTOCOL_FLYSKY,
    PROTOCOL_AFHDS2A,
    PROTOCOL_HUBSAN,
    PROTOCOL_JOYSWAY,
    PROTOCOL_BUGS3,
    PROTOCOL_FRSKY2WAY,
    PROTOCOL_FRSKY1WAY,
    PROTOCOL_FRSKYX,
    PROTOCOL_SKYARTEC,
    PROTOCOL_SFHSS,
    PROTOCOL_CORONA,
    PROTOCOL_HITEC,
    PROTOCOL_E010,
    PROTOCOL_V202,
    PROTOCOL_SLT,
    PROTOCOL_HISKY,
    PROTOCOL_YD717,
    PROTOCOL_SYMAX,
    PROTOCOL_CFLIE,
    PROTOCOL_H377,
    PROTOCOL_HM830,
    PROTOCOL_KN,
    PROTOCOL_ESKY150,
    PROTOCOL_ESKY,
    PROTOCOL_BLUEFLY,
    PROTOCOL_CX10,
    PROTOCOL_CG023,
    PROTOCOL_HONTAI,
    PROTOCOL_FY326,
    PROTOCOL_BAYANG,
    PROTOCOL_H8_3D,
    PROTOCOL_MJXQ,
    PROTOCOL_MT99XX,
    PROTOCOL_ASSAN,
    PROTOCOL_FQ777,
    PROTOCOL_INAV,
    PROTOCOL_Q303,
    PROTOCOL_GW008,
    PROTOCOL_DM002,
    PROTOCOL_BUGS3MINI,
    PROTOCOL_E012,
    PROTOCOL_E015,
    PROTOCOL_NCC1701,
    PROTOCOL_V911S,
    PROTOCOL_GD00X,
    PROTOCOL_LOLI,
    PROTOCOL_E016H,
    PROTOCOL_V761,
    PROTOCOL_PPM,
    PROTOCOL_USBHID,
    PROTOCOL_COUNT,  // 59
};

// Channel orders: the input source numbers that feed a protocol's first
// five channels (aileron 1, elevator 2, throttle 3, rudder 4, gear 17).
inline constexpr uint8_t EATRG[5] = {2, 1, 3, 4, 17};
inline constexpr uint8_t TAERG[5] = {3, 1, 2, 4, 17};
inline constexpr uint8_t AETRG[5] = {1, 2, 3, 4, 17};

// Per protocol id, derived from the registry table.
extern const std::array<const char *, PROTOCOL_COUNT> ProtocolNames;
extern const std::array<const uint8_t *, PROTOCOL_COUNT> ProtocolChannelMap;  // 5 entries or null

// Module of protocol `id`; MODULE_NONE for 0, 57, 58 and ids above 58.
Module get_module(unsigned id);

// Display name of `id`, "" above 58.
const char *PROTOCOL_GetName(unsigned id);
// Id whose name equals `name` regardless of case, or -1.
int PROTOCOL_FindByName(const char *name);

// True when the chip of `id` needs no module or its module is enabled.
bool PROTOCOL_HasModule(unsigned id);
// True when the chip of `id` has a power amplifier.
bool PROTOCOL_HasPowerAmp(unsigned id);

// Selects the model's protocol (Model.protocol): its handler, or none when
// the id is 0, unknown or its module is absent. A protocol with telemetry
// clears the Telemetry record and sets its layout.
void PROTOCOL_Load();
// Id selected by the last PROTOCOL_Load, 0 when none runs.
unsigned PROTOCOL_LoadedId();
// Plugs a handler in place of the loaded one until the next PROTOCOL_Load
// (tests).
void PROTOCOL_SetHandler(ProtoCmdsFn cmds);
// Makes PROTOCOL_Load pick `cmds` for protocol `id` instead of the
// registry's handler; null gives the registry's back (tests: a failing chip,
// a handler under test).
void PROTOCOL_ReplaceHandler(unsigned id, ProtoCmdsFn cmds);

// Queries of the loaded protocol; each gives its no-protocol default when
// none is loaded.
int PROTOCOL_AutoBindEnabled();            // 1 for none
int PROTOCOL_NumChannels();                // capped at 16; 16 for none
int PROTOCOL_DefaultNumChannels();         // capped at 16; 16 for none
uint32_t PROTOCOL_CurrentID();             // 0 for none
const char *const *PROTOCOL_GetOptions();  // may repair Model.proto_opts; null for none
void PROTOCOL_SetOptions();
int PROTOCOL_GetTelemetryState();  // -1 none, 0 off, 1 on; -1 for none
int PROTOCOL_GetTelemetryType();   // layout of telemetry.h; 1 (DOVE) for none
void PROTOCOL_ResetTelemetry();
// The channel order of the model's protocol, or null.
const uint8_t *PROTOCOL_ChannelOrder();
// Source number (26 + k) of the output channel k that carries input source
// `input` in the channel order, else fallback.
int PROTOCOL_MapChannel(int input, int fallback);

// Life cycle (main loop).
// Restarts the model's protocol: stop, load, then the safety check unless
// `force`; a pending module dialog holds the start unless `force`.
void PROTOCOL_Init(int force);
// Stops the protocol timer, sends deinit to a loaded protocol, clears the state.
void PROTOCOL_DeInit();
// Starts the protocol first when it is not started; sends bind when it runs.
void PROTOCOL_Bind();
// Start-up probe of every enabled chip through its first protocol's reset,
// then the model's protocol is loaded again and started (or held behind the
// missing-module dialog).
void PROTOCOL_InitModules();
// Main-loop hook: the module, safety and bind dialogs.
void PROTOCOL_CheckDialogs();
// The PROTO_ST_* bits.
uint8_t PROTOCOL_GetState();
// True while the protocol is loaded but held by the safety check.
bool PROTOCOL_WaitingForSafe();
// Bit i set when safety entry i of the model is not satisfied.
uint64_t PROTOCOL_CheckSafe();
// Source number that safety entry `entry` watches: entry 0 the channel that
// carries the throttle (the third channel without a channel order), entry i
// source i.
unsigned PROTOCOL_SafetySource(unsigned entry);
// Value of `source` as the safety check reads it (±10000 scale): inputs
// and PPM inputs raw, output and virtual channels with the limits' safety.
int32_t PROTOCOL_SafetySourceValue(unsigned source);

// Bind window. Safe from interrupt context (modules open and close it from
// their callbacks).
// 0 closes the window; -1 opens one without end; any other value opens one
// that ends `duration` ms from now. Opening samples the sticks.
void PROTOCOL_SetBindState(int32_t duration);
// 0 when no window is open, -1 for one without end, else the ms left but at
// least 1 (a window that ran out reads 1 until its module closes it).
int32_t PROTOCOL_Binding();

// Option tables: a flat array of texts, per option its name, its value texts
// and a null; one more null ends the table. At most 8 options.
inline constexpr unsigned PROTO_MAX_OPTIONS = 8;
struct ProtoOption {
    const char *name;
    const char *const *values;  // `count` value texts
    unsigned count;
    bool is_range;     // else a list: the stored value is an index
    int32_t min, max;  // range bounds
    int32_t small_step, large_step;
};
// Describes option `index` of `table`; false past its end or for a null table.
bool PROTOCOL_ReadOption(const char *const *table, unsigned index, ProtoOption *opt);
unsigned PROTOCOL_NumOptions(const char *const *table);
