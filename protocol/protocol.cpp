#include "protocol/protocol.h"

#include <cstring>

#include "config/model.h"
#include "config/tx.h"
#include "protocol/registry.h"
#include "telemetry/telemetry.h"

// The loaded protocol: its id (0 when none runs) and its module's handler
// (null while the module answers from the table).
static unsigned proto_loaded;
static ProtoCmdsFn PROTO_Cmds;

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
    PROTO_Cmds = nullptr;
    proto_loaded = 0;
    if (id == PROTOCOL_NONE || id >= PROTOCOL_COUNT || !PROTOCOL_HasModule(id))
        return;
    proto_loaded = id;
    PROTO_Cmds = ProtocolTable[id].cmds;
    if (PROTOCOL_GetTelemetryState() != -1) {
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    }
}

unsigned PROTOCOL_LoadedId()
{
    return proto_loaded;
}

void PROTOCOL_SetHandler(ProtoCmdsFn cmds)
{
    PROTO_Cmds = cmds;
}

// The loaded protocol's answer; callers handle the no-protocol case.
static intptr_t ask(ProtoCmds cmd)
{
    return PROTO_Cmds ? PROTO_Cmds(cmd) : PROTOCOL_TableAnswer(proto_loaded, cmd);
}

static int cap_channels(intptr_t n)
{
    return n > 16 ? 16 : static_cast<int>(n);
}

int PROTOCOL_AutoBindEnabled()
{
    return proto_loaded ? static_cast<int>(ask(PROTO_CMD_AUTOBIND)) : 1;
}

int PROTOCOL_NumChannels()
{
    return proto_loaded ? cap_channels(ask(PROTO_CMD_NUM_CHANNELS)) : 16;
}

int PROTOCOL_DefaultNumChannels()
{
    return proto_loaded ? cap_channels(ask(PROTO_CMD_DEFAULT_CHANNELS)) : 16;
}

uint32_t PROTOCOL_CurrentID()
{
    return proto_loaded ? static_cast<uint32_t>(ask(PROTO_CMD_CURRENT_ID)) : 0;
}

const char *const *PROTOCOL_GetOptions()
{
    return proto_loaded ? reinterpret_cast<const char *const *>(ask(PROTO_CMD_GET_OPTIONS)) : nullptr;
}

void PROTOCOL_SetOptions()
{
    if (proto_loaded)
        ask(PROTO_CMD_SET_OPTIONS);
}

int PROTOCOL_GetTelemetryState()
{
    return proto_loaded ? static_cast<int>(ask(PROTO_CMD_TELEMETRY_STATE)) : -1;
}

int PROTOCOL_GetTelemetryType()
{
    return proto_loaded ? static_cast<int>(ask(PROTO_CMD_TELEMETRY_TYPE)) : TELEM_DOVE;
}

void PROTOCOL_ResetTelemetry()
{
    if (proto_loaded)
        ask(PROTO_CMD_RESET_TELEMETRY);
}

const uint8_t *PROTOCOL_ChannelOrder()
{
    return Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : nullptr;
}

// The source number of output channel k is 26 + k.
int PROTOCOL_MapChannel(int input, int fallback)
{
    const uint8_t *map = PROTOCOL_ChannelOrder();
    if (map)
        for (int k = 0; k < 5; k++)
            if (map[k] == input)
                return 26 + k;
    return fallback;
}

// The life cycle (start, stop, safety check, bind window, module probe) is
// built on these queries by the framework proper.
void PROTOCOL_Init(int) {}
void PROTOCOL_DeInit() {}
void PROTOCOL_InitModules() {}
void PROTOCOL_CheckDialogs() {}
bool PROTOCOL_WaitingForSafe()
{
    return false;
}
