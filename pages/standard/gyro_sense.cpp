// Gyro sense: the gyro's output channel (channel 5 or channel 7) and its
// gain in each position of the gyro switch, one mixer per position.
#include <iterator>

#include "engine/mixer.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/standard/common_standard.h"
#include "platform/printf.h"

namespace {

constexpr unsigned MAX_GYRO_MIXERS = 3;

struct GyroObjs {
    PageRowObjs channel;
    PageRowObjs values[MAX_GYRO_MIXERS];
    guiLabel invalid;
};

struct GyroMem {
    Mixer *mixers[MAX_GYRO_MIXERS];
    unsigned count;
    uint8_t on_aux2;  // the gyro is on channel 7, else on channel 5
};

GyroMem &mem()
{
    return PAGE_Mem<GyroMem>();
}

unsigned gyro_channel(bool aux2)
{
    return aux2 ? mapped_std_channels.aux2 : mapped_std_channels.gear;
}

// The gyro's mixers: those of channel 7, or, when it has none, of channel 5.
void find_mixers()
{
    GyroMem &m = mem();
    m.on_aux2 = 1;
    m.count = STDMIX_GetMixers(m.mixers, gyro_channel(true), MAX_GYRO_MIXERS);
    if (m.count == 0) {
        m.on_aux2 = 0;
        m.count = STDMIX_GetMixers(m.mixers, gyro_channel(false), MAX_GYRO_MIXERS);
    }
}

int32_t get_channel(const void *)
{
    return mem().on_aux2;
}

// Moves the gyro's mixers to the other channel, then shows them there.
void set_channel(void *, int32_t aux2)
{
    GyroMem &m = mem();
    Mixer moved[MAX_GYRO_MIXERS];
    unsigned from = gyro_channel(m.on_aux2), to = gyro_channel(aux2 != 0);
    for (unsigned i = 0; i < m.count; i++) {
        moved[i] = *m.mixers[i];
        moved[i].dest = static_cast<uint8_t>(to);
    }
    // Copies first: a full mixer list refuses them and nothing is lost.
    if (!MIXER_SetMixers(moved, m.count))
        return;
    MIXER_SetTemplate(to, MIXERTEMPLATE_EXPO_DR);
    MIXER_SetTemplate(from, MIXERTEMPLATE_NONE);
    // The old channel's mixers go with its template.
    MIXER_SetMixers(nullptr, 0);
}

void channel_changed(void *, int32_t)
{
    PAGE_GyroSenseInit(0);
    GUI_SetSelected(PAGE_RowObj(&PAGE_Objs<GyroObjs>().channel));
}

const char *channel_text(char *buffer, int32_t aux2)
{
    if (aux2)
        tfp_snprintf(buffer, PAGE_ROW_TEXT, "%s/%s7", "AUX2", "Ch");
    else
        tfp_snprintf(buffer, PAGE_ROW_TEXT, "%s/%s5", "GEAR", "Ch");
    return buffer;
}

// The gain as a percentage of the mixer's -100..100 scalar.
int32_t get_gain(const void *mixer)
{
    return (static_cast<const Mixer *>(mixer)->scalar + 100) / 2;
}

void set_gain(void *mixer, int32_t percent)
{
    static_cast<Mixer *>(mixer)->scalar = static_cast<int8_t>(2 * percent - 100);
}

constexpr PageRow channel_row = {.label = "Channel",
                                 .min = 0,
                                 .max = 1,
                                 .text = channel_text,
                                 .get = get_channel,
                                 .set = set_channel,
                                 .changed = channel_changed};

// One gain row a switch position; only the label differs.
constexpr PageRow gain_row(const char *label)
{
    return {.label = label,
            .min = 0,
            .max = 100,
            .step = 1,
            .large_step = 2,
            .format = "%d%%",
            .get = get_gain,
            .set = set_gain};
}

constexpr PageRow value_rows[MAX_GYRO_MIXERS] = {gain_row("Value 0"), gain_row("Value 1"),
                                                 gain_row("Value 2")};

// The channel in columns 10..19, the values in 10..14.
constexpr PageRowLayout CHANNEL_LAYOUT = {0, 9, 10, 10};
constexpr PageRowLayout VALUE_LAYOUT = {0, 9, 10, 5};

}  // namespace

void PAGE_GyroSenseInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    GyroObjs &objs = PAGE_Objs<GyroObjs>();
    GyroMem &m = mem();
    find_mixers();
    if (m.count != STDMIX_SwitchPositions(SWITCHFUNC_GYROSENSE)) {
        STDMIX_ShowInvalidModel(&objs.invalid);
        return;
    }
    PAGE_ShowHeader("Gyro sense");
    PAGE_CreateRow(&objs.channel, nullptr, CHANNEL_LAYOUT, 2, &channel_row, nullptr);
    for (unsigned i = 0; i < m.count; i++)
        PAGE_CreateRow(&objs.values[i], nullptr, VALUE_LAYOUT, static_cast<int>(3 + i), &value_rows[i],
                       m.mixers[i]);
}
