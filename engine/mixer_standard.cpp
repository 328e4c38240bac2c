/*
 * Keeps the helicopter set-up consistent by treating the model's mixer list as the stored form and
 * mapped_std_channels as a working map of it. A preset fills the map with fixed channels and
 * default switches, overrides the switches with those found in the mixers and limits, then
 * rewrites the mixers from the result. The channel fields must therefore be set before switches
 * are read or saved, because mixers are recognised by comparing their destination with those
 * fields. Reordering for a protocol edits the model directly, with the mixer interrupt held off,
 * and a separate check counts mixers and templates without changing anything.
 */
#include "engine/mixer_standard.h"

#include "config/model.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "engine/timer.h"
#include "platform/host.h"
#include "protocol/protocol.h"

StdMixerChannels mapped_std_channels;

namespace {

constexpr unsigned VIRT_CHANNEL_3 = VIRT_CHANNEL + 2;
constexpr unsigned VIRT_CHANNEL_10 = VIRT_CHANNEL + 9;
constexpr unsigned MAX_SWITCH_MIXERS = 4;  // three positions and a hold mixer

const uint8_t *channel_order()
{
    // Callers read the first three entries without a check, so a null order is replaced here.
    const uint8_t *order = PROTOCOL_ChannelOrder();
    return order ? order : EATRG;
}

unsigned mux_type(const Mixer &m)
{
    return m.flags & MIXER_MUX_MASK;
}

// One mixer per position of the switch (mixer k active in position k), the
// hold mixer, when the channel has one and `hold` is given, last.
void save_switch(unsigned channel, unsigned sw, unsigned hold)
{
    Mixer mix[MAX_SWITCH_MIXERS + 1];
    unsigned n = MIXER_GetMixers(channel, mix, MAX_SWITCH_MIXERS);
    // A channel without mixers stays empty, as there is nothing to copy to the other positions.
    if (n == 0)
        return;
    Mixer hold_mixer;
    bool has_hold = false;
    // Only a mixer on the hold switch's first position inverted is the hold
    // mixer: any other last mixer is one of the positions.
    const unsigned hold_sw = hold ? INPUT_GetFirstSwitch(hold) | SRC_INVERTED : 0;
    if (hold && n > 2 && mix[n - 1].sw == hold_sw) {
        hold_mixer = mix[n - 1];
        has_hold = true;
        n--;
    }
    unsigned first = INPUT_GetFirstSwitch(sw);
    unsigned positions = static_cast<unsigned>(INPUT_NumSwitchPos(first));
    // The cap leaves one array slot free for the hold mixer.
    if (positions > MAX_SWITCH_MIXERS)
        positions = MAX_SWITCH_MIXERS;
    // The first mixer carries no switch, so it is the base and the others depend on a position.
    // With a three-position switch whose first source is F, the mixers get switches 0, F+1 and
    // F+2. A channel with one mixer gets two copies of it, and mixers beyond the last position are
    // dropped.
    mix[0].sw = 0;
    for (unsigned k = 1; k < positions; k++) {
        if (k >= n)
            mix[k] = mix[k - 1];
        mix[k].sw = static_cast<uint8_t>(first + k);
    }
    unsigned count = positions ? positions : 1;
    if (has_hold) {
        hold_mixer.sw = static_cast<uint8_t>(hold_sw);
        mix[count++] = hold_mixer;
    }
    MIXER_SetMixers(mix, count);
}

}  // namespace

const char *STDMIXER_ModeName(unsigned standard)
{
    return standard ? "Standard" : "Advanced";
}

void STDMIXER_Preset()
{
    if (Model.mixer_mode != MIXER_STANDARD)
        return;
    const uint8_t *order = channel_order();
    StdMixerChannels &m = mapped_std_channels;
    m.aile = VIRT_CHANNEL;
    m.elev = VIRT_CHANNEL + 1;
    // Index 2 stays when none of the first three entries of the order is the throttle.
    m.throttle = 2;
    for (uint8_t i = 0; i < 3; i++) {
        if (order[i] == INP_THROTTLE) {
            m.throttle = i;
            break;
        }
    }
    m.rudd = 3;
    m.pitch = VIRT_CHANNEL + 2;
    m.gear = 4;
    m.aux2 = 6;
    m.switches[SWITCHFUNC_FLYMODE] = INP_FMOD0;
    m.switches[SWITCHFUNC_HOLD] = INP_GEAR0;
    m.switches[SWITCHFUNC_GYROSENSE] = INP_MIX0;
    m.switches[SWITCHFUNC_DREXP_AIL] = INP_AILDR0;
    m.switches[SWITCHFUNC_DREXP_ELE] = INP_AILDR0;
    m.switches[SWITCHFUNC_DREXP_RUD] = INP_FMOD0;
    // Reading comes before saving: a function whose switch is found in the model replaces its
    // default above, and the others keep it.
    STDMIXER_InitSwitches();
    STDMIXER_SaveSwitches();
}

void STDMIXER_SetChannelOrderByProtocol()
{
    const uint8_t *order = channel_order();
    StdMixerChannels &m = mapped_std_channels;
    uint8_t safetysw = 0;
    int16_t safetyval = 0;
    // The mixer pass runs in the interrupt and must not see the throttle between the clearing of
    // the safety switches and their transfer.
    HOST_MaskInterrupt();
    for (uint8_t i = 0; i < 3; i++) {
        const Limit &l = Model.limits[i];
        // If several of the first three channels have a safety switch, the one with the highest
        // index wins.
        if (l.safetysw) {
            safetysw = l.safetysw;
            safetyval = l.safetyval;
        }
        if (order[i] == INP_THROTTLE)
            m.throttle = i;
        else if (order[i] == INP_AILERON)
            m.actual_aile = i;
        else if (order[i] == INP_ELEVATOR)
            m.actual_elev = i;
    }
    Model.limits[m.actual_aile].safetysw = 0;
    Model.limits[m.actual_aile].safetyval = 0;
    Model.limits[m.actual_elev].safetysw = 0;
    Model.limits[m.actual_elev].safetyval = 0;
    Model.limits[m.throttle].safetysw = safetysw;
    Model.limits[m.throttle].safetyval = safetyval;

    Model.templates[m.throttle] = MIXERTEMPLATE_COMPLEX;
    Model.templates[m.actual_aile] = MIXERTEMPLATE_CYC1;
    Model.templates[m.actual_elev] = MIXERTEMPLATE_CYC2;
    for (Mixer &mix : Model.mixers) {
        if (!mix.src)
            continue;
        // A zero source marks the slot free. Replace mixers left on this channel would make
        // STDMIXER_ValidateTraditionModel return 0.
        if (mix.dest == VIRT_CHANNEL_10)
            mix.src = 0;
        else if (mux_type(mix) == MUX_REPLACE && mix.src == INP_THROTTLE && mix.dest < NUM_OUT_CHANNELS)
            mix.dest = m.throttle;
    }
    Model.templates[VIRT_CHANNEL_10] = MIXERTEMPLATE_NONE;
    m.aile = VIRT_CHANNEL;
    m.elev = VIRT_CHANNEL + 1;
    // Removed mixers leave gaps; the pass stops at the first free slot.
    MIXER_SetMixers(nullptr, 0);
    HOST_UnmaskInterrupt();

    for (unsigned t = 0; t < NUM_TIMERS; t++) {
        // Every timer that has a source now follows the throttle output, whatever it followed
        // before: throttle index 0 gives SRC_FIRST_CHANNEL itself. Timers without a source keep
        // none, but are reset too.
        if (Model.timer[t].src)
            Model.timer[t].src = static_cast<uint8_t>(m.throttle + SRC_FIRST_CHANNEL);
        TIMER_Reset(t);
    }
}

// Counts replace mixers by destination. Throttle needs three, pitch three or a fourth for hold,
// the two gyro channels at least three together, and aileron, elevator and rudder nine in total,
// which is three for each when evenly spread. Exactly three channels must also have a cyclic
// template.
int STDMIXER_ValidateTraditionModel()
{
    const StdMixerChannels &m = mapped_std_channels;
    unsigned pitch = 0, throttle = 0, gyro = 0, rates = 0;
    for (const Mixer &mix : Model.mixers) {
        if (!mix.src || mux_type(mix) != MUX_REPLACE)
            continue;
        if (mix.dest == VIRT_CHANNEL_10)
            return 0;
        if (mix.dest == m.pitch)
            pitch++;
        else if (mix.dest == m.throttle)
            throttle++;
        else if (mix.dest == m.gear || mix.dest == m.aux2)
            gyro++;
        else if (mix.dest == m.aile || mix.dest == m.elev || mix.dest == m.rudd)
            rates++;
    }
    unsigned cyclic = 0;
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++) {
        unsigned t = Model.templates[c];
        cyclic += t == MIXERTEMPLATE_CYC1 || t == MIXERTEMPLATE_CYC2 || t == MIXERTEMPLATE_CYC3;
    }
    return throttle == 3 && (pitch == 3 || pitch == 4) && gyro >= 3 && rates == 9 && cyclic == 3;
}

void STDMIXER_InitSwitches()
{
    StdMixerChannels &m = mapped_std_channels;
    // Hold is taken from the throttle's safety switch, not from a mixer, which is why it is absent
    // from the mask below. The range test protects the index into the limits.
    if (m.throttle < NUM_OUT_CHANNELS && Model.limits[m.throttle].safetysw)
        m.switches[SWITCHFUNC_HOLD] = INPUT_SourceNumber(Model.limits[m.throttle].safetysw);
    unsigned found = 0;
    constexpr unsigned ALL = 1u << SWITCHFUNC_FLYMODE | 1u << SWITCHFUNC_GYROSENSE |
                             1u << SWITCHFUNC_DREXP_AIL | 1u << SWITCHFUNC_DREXP_ELE |
                             1u << SWITCHFUNC_DREXP_RUD;
    for (const Mixer &mix : Model.mixers) {
        if (found == ALL)
            break;
        // The mixer for a switch's first position has no switch, so it cannot tell which one is
        // used.
        if (!mix.src || !mix.sw || mux_type(mix) != MUX_REPLACE)
            continue;
        int func = -1;
        if (mix.dest == m.gear || mix.dest == m.aux2)
            func = SWITCHFUNC_GYROSENSE;
        else if (mix.dest == m.rudd)
            func = SWITCHFUNC_DREXP_RUD;
        else if (mix.dest == m.aile)
            func = SWITCHFUNC_DREXP_AIL;
        else if (mix.dest == m.elev)
            func = SWITCHFUNC_DREXP_ELE;
        else if (mix.dest == VIRT_CHANNEL_3)
            func = SWITCHFUNC_FLYMODE;
        // The first matching mixer decides; later ones for the same function are ignored.
        if (func >= 0 && !(found & 1u << func)) {
            // This may be a later position of the switch; save_switch goes back to the first one.
            m.switches[func] = mix.sw;
            found |= 1u << func;
        }
    }
}

void STDMIXER_SaveSwitches()
{
    const StdMixerChannels &m = mapped_std_channels;
    const uint8_t *sw = m.switches;
    save_switch(m.gear, sw[SWITCHFUNC_GYROSENSE], 0);
    save_switch(m.aux2, sw[SWITCHFUNC_GYROSENSE], 0);
    save_switch(m.aile, sw[SWITCHFUNC_DREXP_AIL], 0);
    save_switch(m.elev, sw[SWITCHFUNC_DREXP_ELE], 0);
    save_switch(m.rudd, sw[SWITCHFUNC_DREXP_RUD], 0);
    save_switch(m.throttle, sw[SWITCHFUNC_FLYMODE], 0);
    // Pitch alone passes a hold switch, so its hold mixer survives the rebuild.
    save_switch(m.pitch, sw[SWITCHFUNC_FLYMODE], sw[SWITCHFUNC_HOLD]);
}
