#include "engine/model_load.h"

#include <cstring>

#include "config/layout.h"
#include "config/model.h"
#include "config/model_file.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "engine/mixer_standard.h"
#include "engine/remap_channels.h"
#include "engine/timer.h"
#include "platform/host.h"
#include "platform/printf.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"
#include "protocol/registry.h"
#include "telemetry/telemetry.h"

namespace {

// A file is read into `load_buf` and committed to Model in one step, so the
// mixer pass never runs over a half-read model.
ModelRecord load_buf;

// A "protocol" line selects its protocol at once: its telemetry layout names
// the alarm sources that follow.
void select_protocol(unsigned id)
{
    Model.protocol = id;
    PROTOCOL_Load();
    // A protocol whose radio chip is not fitted stays unloaded; its
    // telemetry layout still names the model's alarms.
    if (id != PROTOCOL_NONE && PROTOCOL_LoadedId() != id &&
        PROTOCOL_TableAnswer(id, PROTO_CMD_TELEMETRY_STATE) != -1)
        TELEMETRY_SetType(static_cast<int>(PROTOCOL_TableAnswer(id, PROTO_CMD_TELEMETRY_TYPE)));
}

void commit(const ModelRecord &m)
{
    HOST_MaskInterrupt();
    Model = m;
    HOST_UnmaskInterrupt();
}

// The channel count the model's protocol can send, at most 16.
void clamp_num_channels()
{
    intptr_t max = Model.protocol == PROTOCOL_NONE
                       ? intptr_t{NUM_OUT_CHANNELS}
                       : PROTOCOL_TableAnswer(Model.protocol, PROTO_CMD_NUM_CHANNELS);
    if (max <= 0 || max > NUM_OUT_CHANNELS)
        max = NUM_OUT_CHANNELS;
    if (Model.num_channels > max)
        Model.num_channels = static_cast<uint8_t>(max);
}

enum class Restart { Model, Template };

// Makes `m` the current model and restarts what runs from it. A template
// keeps the timers running; a whole model restarts them.
void activate(const ModelRecord &m, const ModelFileInfo &info, Restart what)
{
    commit(m);
    // The loaded protocol always follows the model, also when its file
    // names none.
    if (what == Restart::Model && !info.protocol_seen)
        PROTOCOL_Load();
    clamp_num_channels();
    // As a reload would: drop the mixers of channels without a template.
    MIXER_SetMixers(nullptr, 0);
    if (info.auto_map)
        RemapChannelsForProtocol(EATRG);
    if (what == Restart::Model)
        TIMER_Init();
    MIXER_RegisterTrimButtons();
}

}  // namespace

int CONFIG_ReadModel(int model_num)
{
    // The number is kept in a byte: the file read is the one saved later.
    unsigned n = model_num > 0 ? static_cast<unsigned>(model_num) : 0;
    if (n > UINT8_MAX)
        n = UINT8_MAX;
    CONFIG_ClearModelSaved();
    Transmitter.current_model = static_cast<uint8_t>(n);

    ModelRecord &m = load_buf;
    CONFIG_FreshModel(&m);
    char path[CONFIG_PATH_SIZE];
    CONFIG_ModelPath(path, n);
    ModelFileInfo info;
    CONFIG_ReadModelFile(&m, path, select_protocol, &info);
    if (!ELEM_USED(m.elements[0]))
        CONFIG_ReadDefaultLayout(&m);
    if (!PROTOCOL_HasPowerAmp(m.protocol))
        m.tx_power = TX_POWER_150MW;
    CONFIG_BoundProtocolValues(&m);
    activate(m, info, Restart::Model);
    CONFIG_SetModelSaved();
    // After the checksum: a model without a name is saved with this one.
    if (!Model.name[0])
        tfp_snprintf(Model.name, sizeof Model.name, "Model%u", n);
    if (Model.num_ppmin >> PPMIN_MODE_SHIFT)
        PPMin_Start();
    else
        PPMin_Stop();
    STDMIXER_Preset();
    return 1;
}

void CONFIG_ResetModel()
{
    unsigned current = CONFIG_GetCurrentModel();
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    Transmitter.current_model = static_cast<uint8_t>(current);
    tfp_snprintf(Model.name, sizeof Model.name, "Model%u", current);
}

int CONFIG_ReadTemplate(const char *file_name)
{
    char path[CONFIG_PATH_SIZE];
    if (!CONFIG_TemplatePath(path, file_name))
        return 0;

    // Merged into a copy: a template that fails leaves the model as it was.
    ModelRecord &m = load_buf;
    m = CONFIG_SnapshotModel();
    memset(m.mixers, 0, sizeof m.mixers);
    memset(m.templates, 0, sizeof m.templates);
    memset(m.trims, 0, sizeof m.trims);
    m.swash_type = SWASH_TYPE_NONE;
    m.swash_invert = 0;
    CONFIG_ApplyFreshDefaults(&m);
    uint32_t protocol = Model.protocol;
    ModelFileInfo info;
    if (CONFIG_ReadModelFile(&m, path, select_protocol, &info) != 0) {
        if (Model.protocol != protocol) {
            Model.protocol = protocol;
            PROTOCOL_Load();
        }
        return 0;
    }
    CONFIG_BoundProtocolValues(&m);
    activate(m, info, Restart::Template);
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    return 1;
}
