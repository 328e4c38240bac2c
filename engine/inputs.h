// Input sources: their numbering, names, switch groups and selection, the
// stick-mode mapping and the detection of a moved stick or switch.
//
// A source byte holds the source number in bits 0..6 and the inverted flag
// in bit 7.
#pragma once
#include <cstdint>

enum InputSource : unsigned {
    INP_NONE = 0,
    INP_AILERON,
    INP_ELEVATOR,
    INP_THROTTLE,
    INP_RUDDER,
    INP_AUX2,
    INP_HOLD0,
    INP_HOLD1,
    INP_TRN0,
    INP_TRN1,
    INP_FMOD0,
    INP_FMOD1,
    INP_FMOD2,
    INP_MIX0,
    INP_MIX1,
    INP_MIX2,
    INP_GEAR0,
    INP_GEAR1,
    INP_AILDR0,
    INP_AILDR1,
    INP_SWA0,
    INP_SWA1,
    INP_SWA2,
    INP_SWB0,
    INP_SWB1,
    INP_SWB2,
    INP_LAST = INP_SWB2,  // last transmitter input
    SRC_FIRST_CHANNEL = 26,
    SRC_FIRST_VIRT = 42,
    SRC_FIRST_PPM = 52,
    SRC_LAST = 59,
};

constexpr int NUM_TX_INPUTS = INP_LAST;  // transmitter inputs 1..25
constexpr int NUM_STICKS = 4;
constexpr unsigned SRC_INVERTED = 0x80;
constexpr unsigned SRC_NUMBER_MASK = 0x7F;
constexpr int INPUT_NAME_SIZE = 16;  // longest name: "!" + 10-character virtual channel name

inline unsigned INPUT_SourceNumber(unsigned src)
{
    return src & SRC_NUMBER_MASK;
}
inline bool INPUT_IsInverted(unsigned src)
{
    return (src & SRC_INVERTED) != 0;
}
// No source has no inverted form: an inverted "None" would count as a set
// source and does not read back from a model file.
inline unsigned INPUT_PlainNone(unsigned src)
{
    return INPUT_SourceNumber(src) ? src : 0;
}

// Names, written into `str` (INPUT_NAME_SIZE bytes) and returned. The Real
// forms name virtual channels "Virt<n>" whatever the model calls them; the
// AbbrevSwitch forms leave out a switch's position digit.
const char *INPUT_SourceName(char *str, unsigned src);
const char *INPUT_SourceNameReal(char *str, unsigned src);
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src);
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src);
// Alias `idx` of the list of old source names: its name (nullptr past the
// end of the list) and, in *src, the source it stands for.
const char *INPUT_MapSourceName(unsigned idx, unsigned *src);
// "None", the button names 1..14, "" for any other number.
const char *INPUT_ButtonName(unsigned button);

// Position digit of a switch source, -1 when `src` is no switch position.
int INPUT_SwitchPos(unsigned src);
// Positions of the switch that `src` belongs to (ignored upper positions not
// counted), 0 when it is no switch position.
int INPUT_NumSwitchPos(unsigned src);
// The position-0 source of the switch; other sources are returned unchanged.
unsigned INPUT_GetFirstSwitch(unsigned src);
// The source to store when a selector of whole switches moves from `origval`
// towards `newval`.
unsigned INPUT_GetAbbrevSource(unsigned origval, unsigned newval, int dir);

// Selection helpers for source selectors; `changed` may be null.
unsigned INPUT_SelectSource(unsigned src, int dir, uint8_t *changed);
unsigned INPUT_SelectAbbrevSource(unsigned src, int dir);
unsigned INPUT_SelectInput(unsigned src, unsigned newsrc, uint8_t *changed);

// The first stick or switch that moved since the last call (0 when nothing
// moved), its reading in `moved_value` when given; the main loop hands it to
// the toolkit (GUI_HandleInput). Main loop only.
unsigned INPUT_CheckChanges(int32_t *moved_value = nullptr);

// The control a physical stick input drives under the transmitter's stick
// mode (its own inverse); inputs above 4 are returned unchanged.
unsigned MIXER_MapChannel(unsigned input);
