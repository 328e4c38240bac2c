#include "engine/mixer.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "config/tx.h"
#include "engine/buttons.h"
#include "engine/curves.h"
#include "engine/inputs.h"
#include "platform/clock.h"
#include "platform/emu.h"
#include "platform/host.h"
#include "platform/sound.h"

// Indexed by source number: inputs from 1, channels before their limits from SRC_FIRST_CHANNEL,
// PPM inputs from SRC_FIRST_PPM. Values are stored without inversion; source_value applies the
// flag on reading.
volatile int32_t raw[NUM_RAW];
// The results of the last pass, from which the speed limit measures the next movement.
volatile int32_t Channels[NUM_OUT_CHANNELS];
volatile int32_t ppmChannels[NUM_PPM_INPUTS];
// While this is 0 the PPM values are not taken over, and whatever they drive holds its last value.
volatile uint8_t ppmSync;

namespace {

constexpr int32_t VALUE_MIN = -32768;
constexpr int32_t VALUE_MAX = 32767;
constexpr int32_t PCT = 100;  // one percent on the system scale

constexpr unsigned BEEP_FREQ = 3951;
constexpr unsigned BEEP_MS = 100;
constexpr unsigned TRIM_TONE_MS = 100;
constexpr uint32_t TRIM_TONE_INTERVAL_MS = 150;

uint32_t last_trim_music_time;
button_action trim_action;

int32_t clamp16(int64_t v)
{
    return v < VALUE_MIN ? VALUE_MIN : v > VALUE_MAX ? VALUE_MAX : static_cast<int32_t>(v);
}

int64_t abs64(int64_t v)
{
    return v < 0 ? -v : v;
}

// The value of source number `num`; numbers beyond the table read as 0.
int32_t raw_value(const volatile int32_t *r, unsigned num)
{
    return num < NUM_RAW ? r[num] : 0;
}

// The value of a source byte, negated for an inverted source.
int32_t source_value(const volatile int32_t *r, unsigned src)
{
    int32_t v = raw_value(r, INPUT_SourceNumber(src));
    return INPUT_IsInverted(src) ? -v : v;
}

// num_ppmin packs two values, the mode from bit PPMIN_MODE_SHIFT up and the count under
// PPMIN_COUNT_MASK.
unsigned ppm_mode()
{
    return Model.num_ppmin >> PPMIN_MODE_SHIFT;
}

unsigned ppm_count()
{
    return Model.num_ppmin & PPMIN_COUNT_MASK;
}

// The PPM input that drives `target` (a stick source in stick mode, an
// output channel in channel mode) while the PPM switch is on, or -1.
int ppm_input_for(unsigned target)
{
    // Source 0 is tested separately because switch_is_on treats a missing switch as on.
    if (!Model.train_sw || !switch_is_on(Model.train_sw, raw))
        return -1;
    // When two inputs are mapped to one target, the lower k wins.
    for (int k = 0; k < NUM_PPM_INPUTS; k++) {
        if (Model.ppm_map[k] == static_cast<int>(target))
            return k;
    }
    return -1;
}

bool valid_dest(unsigned dest)
{
    return dest < NUM_CHANNELS;
}

bool template_has_mixers(unsigned tmpl)
{
    // The value of a cyclic channel comes from MIXER_CreateCyclicOutput after the mixers have run,
    // so mixers stored for it would be overwritten. MIXER_SetMixers uses this test to drop them.
    return tmpl != MIXERTEMPLATE_NONE && tmpl != MIXERTEMPLATE_CYC1 && tmpl != MIXERTEMPLATE_CYC2 &&
           tmpl != MIXERTEMPLATE_CYC3;
}

bool is_cyclic(unsigned tmpl)
{
    return tmpl >= MIXERTEMPLATE_CYC1 && tmpl <= MIXERTEMPLATE_CYC3;
}

void start_tone(unsigned freq, unsigned ms)
{
    SOUND_SetFrequency(freq, Transmitter.volume * 10u);  // settings 0..10; capped there
    SOUND_StartWithoutVibrating(ms, nullptr);
}

// The beep mux: a tone when the destination reaches the mixer's value,
// then quiet until it has moved more than 1 % away again.
void apply_beep(Mixer *m, int64_t threshold, int64_t d, int64_t p)
{
    // With the threshold at 5000, the lock set by a beep holds while d stays within 4900..5100, so
    // jitter around the threshold does not beep again.
    if (abs64(threshold - d) > PCT)
        m->beep_lock = 0;
    // Comparing with the previous pass catches a fast move that jumps over the narrow window of 10
    // units.
    bool crossed = (p < threshold && threshold < d) || (p > threshold && threshold > d);
    if (!m->beep_lock && (crossed || abs64(threshold - d) <= 10)) {
        m->beep_lock = 1;
        MIXER_Beep();
    }
}

// The delay mux: the destination follows d by at most one step per pass,
// the step shrinking as the mixer's value grows.
int64_t apply_delay(int64_t v, int64_t d, int64_t p)
{
    // Below 1 % the divisor in the next step would be 0; such a value means no delay.
    if (abs64(v) < PCT)
        return d;
    // A value of 1000 (10 %) allows 50000 / 500 = 100 units per pass, and 10000 allows 10. At one
    // pass every 5 ms, a move over 10000 units then takes about 0.5 s or 5 s.
    int64_t step = 50000 / (50 * abs64(v / PCT));
    if (d - p > step)
        return p + step;
    if (d - p < -step)
        return p - step;
    return d;
}

unsigned trim_cb(uint32_t buttons, uint8_t flags, void *)
{
    return MIXER_UpdateTrim(buttons, flags);
}

// A switch trim (step 191..194) sets its value from the button event.
void update_switch_trim(int8_t *value, unsigned step, bool negative, unsigned flags)
{
    bool press = flags & BUTTON_PRESS;
    bool release = flags & BUTTON_RELEASE;
    switch (step) {
    // The value follows the button's state, whichever of the two buttons it is.
    case TRIM_MOMENTARY:
        if (press)
            *value = 100;
        else if (release)
            *value = -100;
        break;
    case TRIM_SWITCH_3POS:
        if (press)
            *value = negative ? -100 : 100;
        else if (release)
            *value = 0;
        break;
    case TRIM_ONOFF:
        if (press)
            *value = negative ? -100 : 100;
        break;
    case TRIM_TOGGLE:
        // Anything but -100 goes to -100, so a trim at 0 moves there on its first press.
        if (press)
            *value = *value == -100 ? 100 : -100;
        break;
    default: break;
    }
}

// The tone of one trim click: the centre always sounds, other clicks at
// most once per TRIM_TONE_INTERVAL_MS.
void trim_tone(int old_value, int value, int increment)
{
    if (value == 0) {
        start_tone(BEEP_FREQ, TRIM_TONE_MS);
        return;
    }
    uint32_t now = CLOCK_getms();
    if (!CLOCK_IsDue(now, last_trim_music_time + TRIM_TONE_INTERVAL_MS))
        return;
    last_trim_music_time = now;
    unsigned freq;
    // Large steps get a pitch that rises with the distance from the centre, 1500 for a value of
    // 50. Small steps use two pitches, the higher one for moving away from the centre.
    if (std::abs(increment) > 8)
        freq = 1000 + 10 * static_cast<unsigned>(std::abs(value));
    else
        freq = std::abs(value) > std::abs(old_value) ? 1300 : 1000;
    start_tone(freq, TRIM_TONE_MS);
}

// For channels that have no limits of their own: MIXER_GetLimit hands it out, and
// MIXER_ApplyLimits returns before reading it.
const Limit zero_limit{};

}  // namespace

void MIXER_Beep()
{
    start_tone(BEEP_FREQ, BEEP_MS);
}

// ---------------------------------------------------------------- a pass

void MIXER_Init()
{
    for (auto &v : raw)
        v = 0;
    for (auto &v : Channels)
        v = 0;
    // The clock starts anywhere: let the first trim click sound.
    last_trim_music_time = CLOCK_getms() - TRIM_TONE_INTERVAL_MS;
}

void MIXER_CalcChannels()
{
    // The interrupt must neither see a half-done pass of the main thread
    // nor start a second one inside it.
    HOST_MaskInterrupt();
    MIXER_UpdateRawInputs();
    MIXER_EvalMixers(raw);
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++) {
        unsigned tmpl = Model.templates[c];
        // Runs after all mixers because the cyclic outputs are made from the virtual channels the
        // mixers have just filled.
        if (is_cyclic(tmpl))
            raw[SRC_FIRST_CHANNEL + c] = MIXER_CreateCyclicOutput(raw, tmpl - MIXERTEMPLATE_CYC1 + 1);
    }
    // A loop of its own, since a safety switch may be any source, including a cyclic channel
    // further up. Channels[c] still holds the previous pass while its new value is worked out.
    for (unsigned c = 0; c < NUM_OUT_CHANNELS; c++)
        Channels[c] = MIXER_GetChannel(c, APPLY_ALL);
    HOST_UnmaskInterrupt();
}

void MIXER_UpdateRawInputs()
{
    bool stick_mode = ppm_mode() == PPM_IN_STICK;
    for (unsigned i = 1; i <= INP_LAST; i++) {
        // The PPM map is matched against the control i, while the stick mode is applied only to
        // the transmitter's own stick reading.
        int k = stick_mode ? ppm_input_for(i) : -1;
        if (k < 0)
            raw[i] = CHAN_ReadInput(static_cast<int>(MIXER_MapChannel(i)));
        else if (ppmSync)
            raw[i] = ppmChannels[k];
    }
    if (ppm_mode() == PPM_IN_EXTEND && ppmSync) {
        // The count from the model is capped at the size of ppmChannels.
        unsigned count = ppm_count() < NUM_PPM_INPUTS ? ppm_count() : unsigned{NUM_PPM_INPUTS};
        for (unsigned k = 0; k < count; k++)
            raw[SRC_FIRST_PPM + k] = ppmChannels[k];
    }
}

void MIXER_EvalMixers(volatile int32_t *r)
{
    int32_t previous[NUM_CHANNELS];
    for (unsigned c = 0; c < NUM_CHANNELS; c++)
        previous[c] = r[SRC_FIRST_CHANNEL + c];
    static_assert(NUM_CHANNELS <= 32);
    uint32_t written = 0;  // destinations a mixer of this pass wrote
    for (Mixer &m : Model.mixers) {
        if (!m.src)
            break;
        if (valid_dest(m.dest) && MIXER_ApplyMixer(&m, r, &previous[m.dest], written >> m.dest & 1))
            written |= 1u << m.dest;
    }
}

bool MIXER_ApplyMixer(Mixer *m, volatile int32_t *r, const int32_t *previous, bool written)
{
    if (!m->src || !valid_dest(m->dest) || !switch_is_on(m->sw, r))
        return false;
    int64_t v = CURVE_Evaluate(source_value(r, m->src), &m->curve);
    v = m->scalar * v / 100 + m->offset * PCT;

    unsigned mux = m->flags & MIXER_MUX_MASK;
    // A delay moves towards d and a beep passes d on: d already carries the
    // trim of the channel's earlier mixer, and adding it again would feed
    // back through the previous-pass value every pass.
    bool passes_destination = mux == MUX_DELAY || mux == MUX_BEEP;
    // The channel keeps its value between passes: a first add, multiply,
    // max or min would combine with its own last pass and run away.
    int64_t d = written || passes_destination ? r[SRC_FIRST_CHANNEL + m->dest] : 0;
    int64_t p = previous ? *previous : d;
    switch (mux) {
    case MUX_MULTIPLY: v = d * v / 10000; break;
    case MUX_ADD: v = d + v; break;
    case MUX_MAX: v = v > d ? v : d; break;
    case MUX_MIN: v = v < d ? v : d; break;
    case MUX_DELAY: v = apply_delay(v, d, p); break;
    case MUX_BEEP:
        apply_beep(m, v, d, p);
        v = d;
        break;
    default: break;  // replace, and the unassigned types 7..15
    }
    if ((m->flags & MIXER_APPLY_TRIM) && !passes_destination) {
        int32_t trim = get_trim(INPUT_SourceNumber(m->src));
        v += INPUT_IsInverted(m->src) ? -trim : trim;
    }
    r[SRC_FIRST_CHANNEL + m->dest] = clamp16(v);
    return true;
}

int32_t MIXER_CreateCyclicOutput(const volatile int32_t *r, unsigned cycnum)
{
    if (cycnum < 1 || cycnum > 3)
        return 0;
    // Without a swash type, cyclic 1..3 are virtual channels 1..3 passed straight through.
    if (Model.swash_type == SWASH_TYPE_NONE)
        return r[SRC_FIRST_CHANNEL + VIRT_CHANNEL + cycnum - 1];

    // Virtual channels 1..3 carry aileron, elevator and collective.
    int64_t a = r[SRC_FIRST_CHANNEL + VIRT_CHANNEL];
    int64_t e = r[SRC_FIRST_CHANNEL + VIRT_CHANNEL + 1];
    int64_t c = r[SRC_FIRST_CHANNEL + VIRT_CHANNEL + 2];
    if (Model.swash_invert & SWASH_INV_ELEVATOR)
        e = -e;
    if (Model.swash_invert & SWASH_INV_AILERON)
        a = -a;
    if (Model.swash_invert & SWASH_INV_COLLECTIVE)
        c = -c;
    // Types above the last one handled below get the inversions but no mixing.
    if (Model.swash_type > SWASH_TYPE_90) {
        const int64_t out[3] = {a, e, c};
        return static_cast<int32_t>(out[cycnum - 1]);
    }
    a = a * Model.swashmix[0] / 100;
    e = e * Model.swashmix[1] / 100;
    c = c * Model.swashmix[2] / 100;

    int64_t out[3];
    switch (Model.swash_type) {
    case SWASH_TYPE_120:
        // With c = 2000, e = 1000 and a = 0 the outputs are 1000, 2500 and 2500. Their mean stays
        // at 2000, so elevator tilts without changing the collective.
        out[0] = c - e;
        out[1] = c + a + e / 2;
        out[2] = c - a + e / 2;
        break;
    case SWASH_TYPE_120X:
        // As for 120, with aileron and elevator trading places.
        out[0] = c - a;
        out[1] = c + e + a / 2;
        out[2] = c - e + a / 2;
        break;
    case SWASH_TYPE_140:
        // As for 120, but the paired outputs take the full elevator instead of half.
        out[0] = c - e;
        out[1] = c + a + e;
        out[2] = c - a + e;
        break;
    default:  // 90
        out[0] = c - e;
        out[1] = c + a;
        out[2] = c - a;
        break;
    }
    return static_cast<int32_t>(out[cycnum - 1]);
}

int32_t MIXER_ApplyLimits(unsigned ch, const Limit *limit, const volatile int32_t *r,
                          const volatile int32_t *previous, unsigned flags)
{
    if (ch >= NUM_CHANNELS)
        return 0;
    // Channel trims act after mixing.
    int64_t v = static_cast<int64_t>(r[SRC_FIRST_CHANNEL + ch]) + get_trim(SRC_FIRST_CHANNEL + ch);
    // Virtual channels leave here with only their trim added; `limit` and `flags` do not affect
    // them.
    if (ch >= NUM_OUT_CHANNELS)
        return static_cast<int32_t>(v);

    bool safe = false;
    // The safety value replaces the mixed one before scaling, so scale, reverse, subtrim and
    // limits still act on it. Source 0 must be excluded, since switch_is_on would call it on and
    // hold the channel at its safety value.
    if ((flags & APPLY_SAFETY) && INPUT_SourceNumber(limit->safetysw) && switch_is_on(limit->safetysw, r)) {
        v = limit->safetyval * PCT;
        safe = true;
    }
    if (flags & APPLY_SCALAR) {
        // A servoscale_neg of 0 means that servoscale serves both directions. With 80, a value of
        // -5000 becomes -4000.
        if (v < 0 && limit->servoscale_neg)
            v = limit->servoscale_neg * v / 100;
        else
            v = limit->servoscale * v / 100;
    }
    if ((flags & APPLY_REVERSE) && (limit->flags & CH_REVERSE))
        v = -v;
    // Subtrim counts tenths of a percent: 15 adds 150. Coming after the reversal, it keeps its
    // direction on a reversed channel.
    if (flags & APPLY_SUBTRIM)
        v += limit->subtrim * PCT / 10;
    // A speed of 60 gives 60 * 10000 / 60 * 5 / 100 = 500 units per pass. An active safety value
    // skips this and is reached at once.
    if ((flags & APPLY_SPEED) && !safe && previous && limit->speed) {
        // The channel moves at most `rate` per pass.
        int64_t rate = (static_cast<int64_t>(limit->speed) * 10000) / 60 * 5 / 100;
        int64_t prev = previous[ch];
        if (v - prev > rate)
            v = prev + rate;
        else if (v - prev < -rate)
            v = prev - rate;
    }
    // The lower limit is stored as a positive percentage: a min of 150 stops the channel at
    // -15000.
    if (flags & APPLY_LIMITS) {
        if (v > limit->max * PCT)
            v = limit->max * PCT;
        else if (v < -limit->min * PCT)
            v = -limit->min * PCT;
        return static_cast<int32_t>(v);
    }
    return clamp16(v);
}

// --------------------------------------------------------- reading values

int32_t MIXER_GetChannel(unsigned ch, unsigned flags)
{
    if (ch >= NUM_CHANNELS)
        return 0;
    if (ch < NUM_OUT_CHANNELS && ppm_mode() == PPM_IN_CHANNEL) {
        // A mapped PPM input replaces the output as it is, without scale, limits or safety value.
        // Without sync the last output is held.
        int k = ppm_input_for(ch);
        if (k >= 0)
            return ppmSync ? ppmChannels[k] : Channels[ch];
    }
    const Limit *limit = ch < NUM_OUT_CHANNELS ? &Model.limits[ch] : &zero_limit;
    return MIXER_ApplyLimits(ch, limit, raw, Channels, flags);
}

int32_t MIXER_GetSourceVal(unsigned src, unsigned flags)
{
    unsigned num = INPUT_SourceNumber(src);
    // Channels are computed anew from raw with the wanted flags, other sources are read directly.
    // The inverted flag is dropped, so a caller that needs it negates the result, as
    // MIXER_SourceAsBoolean does.
    if (num >= SRC_FIRST_CHANNEL && num < SRC_FIRST_PPM)
        return MIXER_GetChannel(num - SRC_FIRST_CHANNEL, flags);
    return raw_value(raw, num);
}

int MIXER_SourceAsBoolean(unsigned src)
{
    if (!INPUT_SourceNumber(src))
        return 0;
    int32_t v = MIXER_GetSourceVal(INPUT_SourceNumber(src), APPLY_SAFETY);
    if (INPUT_IsInverted(src))
        v = -v;
    // Anything above -90 % counts as on, a much lower bar than the 0 of switch_is_on.
    return v > -9000;
}

bool switch_is_on(unsigned src, const volatile int32_t *r)
{
    // No switch means on, so a mixer without one applies in every pass. MIXER_SourceAsBoolean
    // gives the opposite answer for source 0.
    if (!INPUT_SourceNumber(src))
        return true;
    return source_value(r, src) > 0;
}

volatile int32_t *MIXER_GetInputs()
{
    // This is the live array and not a copy, so a tick can change values between two reads.
    return raw;
}

bool MIXER_GetCachedInputs(int32_t *cached, unsigned threshold)
{
    bool changed = false;
    for (unsigned i = 1; i <= INP_LAST; i++) {
        int32_t v = raw[i];
        // An entry is refreshed only when it is reported, so slow drift adds up until it passes
        // the threshold. `cached` is indexed by source number and needs INP_LAST + 1 entries.
        if (abs64(static_cast<int64_t>(v) - cached[i]) > threshold) {
            cached[i] = v;
            changed = true;
        }
    }
    return changed;
}

int32_t MIXER_PreviewChannel(unsigned channel, const Mixer *mixers, unsigned count, const Limit *limit)
{
    if (channel >= NUM_CHANNELS)
        return 0;
    int32_t scratch[NUM_RAW];
    HOST_MaskInterrupt();
    for (unsigned i = 0; i < NUM_RAW; i++)
        scratch[i] = raw[i];
    HOST_UnmaskInterrupt();
    int32_t previous[NUM_CHANNELS];
    for (unsigned c = 0; c < NUM_CHANNELS; c++)
        previous[c] = scratch[SRC_FIRST_CHANNEL + c];
    uint32_t written = 0;  // destinations a mixer of this pass wrote, as in MIXER_EvalMixers
    auto apply = [&](const Mixer &m) {
        // A copy: a delay or beep mixer's state stays the model's.
        Mixer copy = m;
        if (!copy.src && CURVE_Type(&copy.curve) == CURVE_FIXED)
            copy.src = 1;
        if (!copy.src || !valid_dest(copy.dest))
            return;
        bool wrote;
        if ((copy.flags & MIXER_MUX_MASK) == MUX_BEEP)
            wrote = switch_is_on(copy.sw, scratch);  // passes its destination on, without the tone
        else
            wrote = MIXER_ApplyMixer(&copy, scratch, &previous[copy.dest], written >> copy.dest & 1);
        if (wrote)
            written |= 1u << copy.dest;
    };
    for (const Mixer &m : Model.mixers) {
        if (!m.src)
            break;
        if (m.dest != channel)
            apply(m);
    }
    for (unsigned i = 0; i < count; i++) {
        if (mixers[i].dest == channel)
            apply(mixers[i]);
    }
    int32_t v = MIXER_ApplyLimits(channel, limit, scratch, Channels, APPLY_ALL);
    return v < -10000 ? -10000 : v > 10000 ? 10000 : v;
}

// ------------------------------------------------------- editing the model

Mixer *MIXER_GetAllMixers()
{
    return Model.mixers;
}

Trim *MIXER_GetAllTrims()
{
    return Model.trims;
}

unsigned MIXER_GetMixers(unsigned channel, Mixer *out, unsigned max)
{
    unsigned n = 0;
    for (const Mixer &m : Model.mixers) {
        if (n >= max)
            break;
        // Hands out copies in list order; edits reach the model through MIXER_SetMixers.
        if (m.src && m.dest == channel)
            out[n++] = m;
    }
    return n;
}

int MIXER_SetMixers(const Mixer *list, unsigned count)
{
    Mixer next[NUM_MIXERS];
    unsigned n = 0;
    int replaced = -1;  // channel whose mixers `list` replaces
    // With count 0 `list` is not read: the call then only removes the mixers of channels whose
    // template has none and regroups the rest.
    if (count > 0) {
        // The first entry decides which channel loses its present mixers, so a list is meant to
        // hold the mixers of one channel.
        replaced = list[0].dest;
        unsigned others = 0;
        for (const Mixer &m : Model.mixers)
            others += m.src && m.dest != replaced;
        // Refused before anything is written, so the model is unchanged when 0 is returned.
        if (others + count > NUM_MIXERS)
            return 0;
    }
    // Keep the used mixers of channels that still have mixers of their own.
    for (const Mixer &m : Model.mixers) {
        if (m.src && valid_dest(m.dest) && m.dest != replaced && template_has_mixers(Model.templates[m.dest]))
            next[n++] = m;
    }
    for (unsigned i = 0; i < count && n < NUM_MIXERS; i++) {
        Mixer m = list[i];
        // A constant (Fixed curve) needs no source but must not look free.
        if (!m.src && CURVE_Type(&m.curve) == CURVE_FIXED)
            m.src = 1;
        // An entry without a source is left out and does not make the call fail.
        if (!m.src || !valid_dest(m.dest))
            continue;
        // Only the complex template leaves the trim flag to the caller.
        if (Model.templates[m.dest] != MIXERTEMPLATE_COMPLEX)
            m.flags |= MIXER_APPLY_TRIM;
        // The model's checksum covers every byte.
        memset(m.curve.pad_, 0, sizeof m.curve.pad_);
        m.pad_ = 0;
        next[n++] = m;
    }

    // Group by destination, outputs first, keeping the order within each;
    // freed slots are zero.
    Mixer ordered[NUM_MIXERS] = {};
    unsigned slot = 0;
    // MIXER_EvalMixers runs in this order, so an output mixer fed by a virtual channel reads that
    // channel's value from the pass before.
    for (unsigned dest = 0; dest < NUM_CHANNELS; dest++) {
        for (unsigned i = 0; i < n; i++) {
            if (next[i].dest == dest)
                ordered[slot++] = next[i];
        }
    }
    // The pass must never see a half-copied list.
    HOST_MaskInterrupt();
    memcpy(Model.mixers, ordered, sizeof ordered);
    HOST_UnmaskInterrupt();
    return 1;
}

void MIXER_GetLimit(unsigned channel, Limit *out)
{
    *out = channel < NUM_OUT_CHANNELS ? Model.limits[channel] : zero_limit;
}

void MIXER_SetLimit(unsigned channel, const Limit *in)
{
    if (channel >= NUM_OUT_CHANNELS)
        return;
    // Keeps a pass from using a limit that is half old and half new.
    HOST_MaskInterrupt();
    Model.limits[channel] = *in;
    HOST_UnmaskInterrupt();
}

void MIXER_SetDefaultLimit(Limit *limit)
{
    // Only these four fields are set; the others keep what the caller had in them.
    limit->max = 150;
    limit->min = 150;
    limit->servoscale = 100;
    limit->servoscale_neg = 0;
}

void MIXER_InitMixer(Mixer *m, unsigned channel)
{
    // Channel 0 starts with source 1, channel 1 with source 2 and so on. The flags are not
    // touched.
    m->src = static_cast<uint8_t>(channel + 1);
    m->dest = static_cast<uint8_t>(channel);
    m->sw = 0;
    m->scalar = 100;
    m->offset = 0;
    CURVE_SetType(&m->curve, CURVE_EXPO);
    memset(m->curve.points, 0, sizeof m->curve.points);
}

unsigned MIXER_GetTemplate(unsigned channel)
{
    return channel < NUM_CHANNELS ? Model.templates[channel] : unsigned{MIXERTEMPLATE_NONE};
}

void MIXER_SetTemplate(unsigned channel, unsigned tmpl)
{
    if (channel < NUM_CHANNELS)
        Model.templates[channel] = static_cast<uint8_t>(tmpl);
}

const char *MIXER_TemplateName(unsigned tmpl)
{
    static constexpr const char *names[MIXERTEMPLATE_MAX] = {
        "None", "Simple", "Expo&DR", "Complex", "Cyclic1", "Cyclic2", "Cyclic3",
    };
    return tmpl < MIXERTEMPLATE_MAX ? names[tmpl] : "Unknown";
}

const char *MIXER_SwashType(unsigned type)
{
    static constexpr const char *names[] = {"None", "120", "120X", "140", "90"};
    return type < std::size(names) ? names[type] : "";
}

// ------------------------------------------------------------------ trims

int8_t *MIXER_GetTrim(unsigned i)
{
    // Trim numbers come from layout files: an unknown one reads as 0.
    static int8_t no_trim;
    if (i >= NUM_TRIMS) {
        // The caller may have written through this pointer, so the placeholder is cleared on each
        // use.
        no_trim = 0;
        return &no_trim;
    }
    Trim &t = Model.trims[i];
    unsigned sw = INPUT_SourceNumber(t.sw);
    if (!sw)
        return &t.value[0];
    // Position k of the switch (source sw + k) selects value k + 1.
    for (unsigned k = 0; k < NUM_TRIM_ELEMS && sw + k <= SRC_LAST; k++) {
        // With sw at INP_FMOD0 (10) and raw[11] above 0, k is 1 and value[1] is chosen. If no
        // position is on, value[0] serves.
        if (raw[sw + k] > 0)
            return &t.value[k];
    }
    return &t.value[0];
}

int32_t MIXER_GetTrimValue(unsigned i)
{
    if (i >= NUM_TRIMS)
        return 0;
    int32_t value = *MIXER_GetTrim(i);
    unsigned step = Model.trims[i].step;
    // Steps up to 9 shrink the trim's range: a value of 50 at step 5 gives 2500, while from step
    // 10 on it gives 5000.
    return step <= 9 ? value * static_cast<int32_t>(step) * PCT / 10 : value * PCT;
}

namespace {

// The first trim in use that acts on `src` (seen through the stick mode).
// The stick-mode map only swaps pairs of sticks, so it is its own inverse:
// a trim on input t acts on src exactly when t is the map of src. Mapping
// src once keeps this off the per-trim loop that runs for every channel of
// every mixer pass.
int find_trim(unsigned src)
{
    const unsigned wanted = MIXER_MapChannel(src);
    for (unsigned i = 0; i < NUM_TRIMS; i++) {
        unsigned trim_src = Model.trims[i].src;
        if (trim_src && trim_src == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int32_t get_trim(unsigned src)
{
    int i = find_trim(src);
    return i < 0 ? 0 : MIXER_GetTrimValue(static_cast<unsigned>(i));
}

bool MIXER_SourceHasTrim(unsigned src)
{
    return find_trim(src) >= 0;
}

void MIXER_RegisterTrimButtons()
{
    // The mask reflects the trims at the time of the call, so it has to be registered again after
    // their buttons change.
    uint32_t mask = 0;
    for (const Trim &t : Model.trims)
        mask |= BUTTON_Mask(t.buttons[0]) | BUTTON_Mask(t.buttons[1]);
    BUTTON_RegisterCallback(&trim_action, mask, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS, trim_cb,
                            nullptr);
}

unsigned MIXER_UpdateTrim(uint32_t buttons, unsigned flags)
{
    int base = (flags & BUTTON_LONGPRESS) ? 9 : 1;
    unsigned used = 0;
    for (unsigned i = 0; i < NUM_TRIMS; i++) {
        const Trim &t = Model.trims[i];
        bool negative;
        // The decreasing button is tested first and wins when both are in `buttons`.
        if (BUTTON_Mask(t.buttons[1]) & buttons)
            negative = true;
        else if (BUTTON_Mask(t.buttons[0]) & buttons)
            negative = false;
        else
            continue;
        used = 1;
        int8_t *value = MIXER_GetTrim(i);
        if (t.step >= TRIM_ONOFF && t.step <= TRIM_SWITCH_3POS) {
            update_switch_trim(value, t.step, negative, flags);
            continue;
        }
        // A stepped trim has already moved on the press; acting on the release would move it
        // twice.
        if (flags & BUTTON_RELEASE)
            continue;

        // Step 20 moves by 2 on a press and 18 on a long press, step 150 by 60 on both. Up to step
        // 10 the moves are 1 and 9, and MIXER_GetTrimValue applies the finer scale.
        int increment = t.step >= 100 ? t.step - 90 : t.step >= 11 ? t.step * base / 10 : base;
        if (negative)
            increment = -increment;
        int old_value = *value;
        int next = old_value + increment;
        bool stopped = true;
        // A trim stops at the centre on its way through and at both ends.
        if ((old_value > 0 && next <= 0) || (old_value < 0 && next >= 0))
            next = 0;
        else if (next > 100)
            next = 100;
        else if (next < -100)
            next = -100;
        else
            stopped = false;
        *value = static_cast<int8_t>(next);
        // Ends the long press at a stop, so a held button does not carry the trim on through the
        // centre. With a value of 3 and an increment of -9 the trim rests at 0.
        if (stopped && (flags & BUTTON_LONGPRESS))
            BUTTON_InterruptLongPress();
        trim_tone(old_value, next, increment);
    }
    return used;
}
