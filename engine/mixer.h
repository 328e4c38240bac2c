// The mixer: inputs through mixers, curves, trims and limits to channels.
//
// One pass (MIXER_CalcChannels) runs every 5 ms in the interrupt; it reads
// the sticks and switches into `raw`, applies the model's mixer list to the
// channel entries of `raw`, builds the swash-plate outputs and passes every
// output channel through its limit record into `Channels`.
#pragma once
#include <cstdint>

#include "config/model.h"
#include "engine/inputs.h"

// raw[] is indexed by source number: 1..25 the inputs, 26 + c channel
// index c, 52..59 the PPM inputs in extend mode.
constexpr unsigned NUM_RAW = SRC_LAST + 1;
constexpr unsigned VIRT_CHANNEL = NUM_OUT_CHANNELS;  // channel index of virtual channel 1

enum MuxType {
    MUX_REPLACE,
    MUX_MULTIPLY,
    MUX_ADD,
    MUX_MAX,
    MUX_MIN,
    MUX_DELAY,
    MUX_BEEP,
    MUX_LAST,
};
// Mixer.flags: bits 0..3 mux type, bit 4 apply trim.
constexpr uint8_t MIXER_MUX_MASK = 0x0F;
constexpr uint8_t MIXER_APPLY_TRIM = 0x10;

enum MixerTemplate {
    MIXERTEMPLATE_NONE,
    MIXERTEMPLATE_SIMPLE,
    MIXERTEMPLATE_EXPO_DR,
    MIXERTEMPLATE_COMPLEX,
    MIXERTEMPLATE_CYC1,
    MIXERTEMPLATE_CYC2,
    MIXERTEMPLATE_CYC3,
    MIXERTEMPLATE_MAX,
};

// Limit.flags
constexpr uint8_t CH_REVERSE = 0x01;
constexpr uint8_t CH_FAILSAFE_EN = 0x02;

// Swash inversion bits
constexpr uint8_t SWASH_INV_ELEVATOR = 0x01;
constexpr uint8_t SWASH_INV_AILERON = 0x02;
constexpr uint8_t SWASH_INV_COLLECTIVE = 0x04;

// The steps of MIXER_ApplyLimits to run.
enum LimitSteps : unsigned {
    APPLY_REVERSE = 0x01,
    APPLY_LIMITS = 0x02,
    APPLY_SAFETY = 0x04,
    APPLY_SUBTRIM = 0x08,
    APPLY_SCALAR = 0x10,
    APPLY_SPEED = 0x80,
    APPLY_ALL = 0xFF,
};

// Model.num_ppmin: bits 0..5 channel count, bits 6..7 mode.
enum PpmInMode { PPM_IN_NONE, PPM_IN_CHANNEL, PPM_IN_STICK, PPM_IN_EXTEND };

// Trim steps 191..194 make the trim buttons a switch.
enum TrimSwitchStep {
    TRIM_ONOFF = 191,
    TRIM_TOGGLE = 192,
    TRIM_MOMENTARY = 193,
    TRIM_SWITCH_3POS = 194,
};

extern volatile int32_t raw[NUM_RAW];
extern volatile int32_t Channels[NUM_OUT_CHANNELS];
// Filled by a PPM input driver: the channels of the last frame in the
// system scale, and non-zero while valid frames arrive. No driver exists in
// this build, so both stay 0 unless a test sets them.
extern volatile int32_t ppmChannels[NUM_PPM_INPUTS];
extern volatile uint8_t ppmSync;

// A pass and its stages.
void MIXER_Init();
// The short beep (3951 Hz, 100 ms, at the transmitter's volume) of the beep
// mixer, also sounded when telemetry values are reset. Safe from the
// interrupt.
void MIXER_Beep();
void MIXER_CalcChannels();
void MIXER_UpdateRawInputs();
void MIXER_EvalMixers(volatile int32_t *raw);
// `previous` points at the destination's value before this pass's mixing;
// `written` says whether an earlier mixer of this pass wrote the
// destination (when none did, the combining muxes start from 0, only delay
// and beep read the previous pass). Returns whether the mixer wrote.
bool MIXER_ApplyMixer(Mixer *mixer, volatile int32_t *raw, const int32_t *previous, bool written);
int32_t MIXER_CreateCyclicOutput(const volatile int32_t *raw, unsigned cycnum);
int32_t MIXER_ApplyLimits(unsigned channel, const Limit *limit, const volatile int32_t *raw,
                          const volatile int32_t *previous, unsigned flags);

// Reading values.
int32_t MIXER_GetChannel(unsigned channel, unsigned flags);
int32_t MIXER_GetSourceVal(unsigned src, unsigned flags);
int MIXER_SourceAsBoolean(unsigned src);
bool switch_is_on(unsigned src, const volatile int32_t *raw);
volatile int32_t *MIXER_GetInputs();
// Copies raw[1..25] into cached[1..25] where they differ by more than
// `threshold`; true when anything was copied.
bool MIXER_GetCachedInputs(int32_t *cached, unsigned threshold);
// What channel `channel` would put out with `mixers` (`count` of them) and
// `limit` in place of its own: a pass over a scratch copy of `raw` with every
// other channel's mixers first, clamped to +-10000. Beep mixers stay quiet
// and no mixer's state changes. Main loop only.
int32_t MIXER_PreviewChannel(unsigned channel, const Mixer *mixers, unsigned count, const Limit *limit);

// Editing the model (main thread).
Mixer *MIXER_GetAllMixers();
Trim *MIXER_GetAllTrims();
unsigned MIXER_GetMixers(unsigned channel, Mixer *out, unsigned max);
int MIXER_SetMixers(const Mixer *list, unsigned count);
void MIXER_GetLimit(unsigned channel, Limit *out);
void MIXER_SetLimit(unsigned channel, const Limit *in);
void MIXER_SetDefaultLimit(Limit *limit);
void MIXER_InitMixer(Mixer *mixer, unsigned channel);
unsigned MIXER_GetTemplate(unsigned channel);
void MIXER_SetTemplate(unsigned channel, unsigned tmpl);
const char *MIXER_TemplateName(unsigned tmpl);
const char *MIXER_SwashType(unsigned type);

// Trims.
void MIXER_RegisterTrimButtons();
// The trim buttons' handler: `flags` is the key event (press, release or
// long press); returns non-zero when a trim used the buttons.
unsigned MIXER_UpdateTrim(uint32_t buttons, unsigned flags);
int8_t *MIXER_GetTrim(unsigned trim);
int32_t MIXER_GetTrimValue(unsigned trim);
int32_t get_trim(unsigned src);
bool MIXER_SourceHasTrim(unsigned src);
