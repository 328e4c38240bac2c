// The protocol family engine and its table. The frame every row sends is
// described in protocol/family.h; what the framework and the user see of
// each protocol (channel counts, autobind, telemetry, bind window, options)
// is the registry's (protocol/registry.cpp). A row here holds the rest:
// radio layer and bit rate, timing, channel resolution and id seed.
#include "protocol/family.h"

#include <array>
#include <initializer_list>
#include <type_traits>

#include "config/model.h"
#include "engine/misc.h"
#include "platform/clock.h"
#include "protocol/chips/a7105.h"
#include "protocol/chips/cc2500.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/modules.h"
#include "protocol/registry.h"
#include "protocol/txid.h"
#include "telemetry/telemetry.h"

namespace {

// ---- The table's vocabulary ----

// Chip and radio layer. The CC2500 can also emulate an XN297L: the standard
// XN297 frame is built in software and sent as a CC2500 payload.
enum Layer : uint8_t {
    CYRF,
    A7105,
    CC2500,
    CC2500_XN297L,
    NRF_PLAIN,
    NRF_XN297,
    NRF_XN297_ENH,
    NRF_HS6200,
};

enum Rate : uint8_t {
    // The values are the driver's own constants, so set_address() can pass them straight to
    // NRF24L01_SetBitrate(). Only the NRF layers read the rate; in a CYRF, A7105 or CC2500 row it
    // changes nothing.
    R1M = NRF24L01_BR_1M,
    R2M = NRF24L01_BR_2M,
    R250K = NRF24L01_BR_250K,
};

// One step of a module's program: send one frame, or turn the radio round
// to listen for the receiver's reply (read at the start of the next step);
// then wait `delay` timer units. A delay of PERIOD is the format's period.
enum Action : uint8_t { SEND, LISTEN };
struct Step {
    uint16_t delay = 0;
    Action action = SEND;
};
// Zero is taken as the marker, so a step cannot ask for a literal delay of zero. delay_of()
// replaces it with the period of the running radio.
inline constexpr uint16_t PERIOD = 0;
constexpr Step tx(uint16_t delay)
{
    return {delay, SEND};
}
constexpr Step rx(uint16_t delay)
{
    return {delay, LISTEN};
}

inline constexpr unsigned MAX_STEPS = 4;
// A fixed array with a count keeps the whole table constant and trivially copyable. Steps past
// `count` are unused defaults.
struct Program {
    Step steps[MAX_STEPS] = {};
    uint8_t count = 0;
};
// More than MAX_STEPS steps would write past the array. The table is evaluated at compile time, so
// such a row fails to compile.
constexpr Program cycle(std::initializer_list<Step> steps)
{
    Program p{};
    for (const Step &s : steps)
        p.steps[p.count++] = s;
    return p;
}

// Layer, bit rate and period of one format.
struct Radio {
    Layer layer = CYRF;
    Rate rate = R1M;
    uint16_t period = 0;
};
// A matching variant replaces the whole Radio, so it has to repeat the layer and rate even where
// only the period differs. Unused entries keep a negative slot, which option_holds() treats as no
// match.
struct Variant {
    OptionTest when = {};
    Radio radio = {};
};
// Tests option slot 0. A format kept in another slot needs its test written out, as the KN row
// does with {2, 1, true}.
constexpr OptionTest format_is(int value)
{
    return {0, int16_t(value), true};
}

// The first delay is the chip set-up's answer: the delay of the first step
// of the program the module starts with.
inline constexpr uint16_t SETUP_RESULT = 0;

// One constant row per protocol; start() keeps a pointer to it in st.module. The slot fields are
// indexes into Model.proto_opts, with -1 for an option the module does not have, and are looked up
// when needed, so the row itself does not change with the model.
struct FamilyModule {
    ProtocolId id = PROTOCOL_NONE;
    uint32_t seed = 0;             // transmitter id generator start
    Radio radio = {};              // layer, data rate and period unless a variant holds
    Variant variants[3] = {};      // format-dependent radios, first match wins
    int8_t bind_rate = -1;         // NRF24L01 rate while binding, -1: the data rate
    uint8_t bits = 8;              // channel resolution
    uint16_t first_delay = 0;      // given to CLOCK_StartTimer, or SETUP_RESULT
    Program bind = {}, data = {};  // step programs, each run as a cycle
    int8_t rebind_slot = -1;       // option "Re-bind": init binds only when "Yes"
    int8_t fine_slot = -1;         // frequency trim option (CC2500 offset, A7105 tune)
    int8_t coarse_slot = -1;       // CC2500 coarse trim option: added to every channel
    bool sends_config = false;     // frames carry the receiver configuration (the options)
};
static_assert(std::is_trivially_copyable_v<FamilyModule>);

// The family table. Layers and rates where the registry's family table
// leaves a choice: a comma (1M, 250k) binds at the first rate and flies at
// the second; an "or" follows the format; a module without a rate flies at 2M.
// clang-format off
constexpr FamilyModule family[] = {
    {.id = PROTOCOL_WFLY, .seed = 0xB65C1C28, .radio = {CYRF, R1M, 0}, .bits = 8, .first_delay = 50000,
     .bind = cycle({tx(10000)}), .data = cycle({tx(200), tx(700), tx(2500)})},
    {.id = PROTOCOL_BUGS3, .seed = 0x62032801, .radio = {A7105, R1M, 0}, .bits = 10, .first_delay = 100,
     .bind = cycle({tx(1000)}), .data = cycle({tx(1800), rx(2200), tx(2000)}), .fine_slot = 0},
    {.id = PROTOCOL_SKYARTEC, .seed = 0xD6FD1D9B, .radio = {CC2500, R1M, 0}, .bits = 10, .first_delay = 10000,
     .bind = cycle({tx(3000)}), .data = cycle({tx(3000)})},
    {.id = PROTOCOL_SFHSS, .seed = 0x9530FCD9, .radio = {CC2500, R1M, 0}, .bits = 12, .first_delay = SETUP_RESULT,
     .bind = cycle({tx(2000)}), .data = cycle({tx(1630), tx(2020), tx(3150)}), .fine_slot = 0, .coarse_slot = 1},
    // "Format" V1, V2, FDV3: one frame per period.
    {.id = PROTOCOL_CORONA, .seed = 0x2EBE5794, .radio = {CC2500, R1M, 14000},
     .variants = {{format_is(1), {CC2500, R1M, 7000}}, {format_is(2), {CC2500, R1M, 9000}}},
     .bits = 11, .first_delay = 10, .bind = cycle({tx(PERIOD)}), .data = cycle({tx(PERIOD)}), .fine_slot = 1},
    {.id = PROTOCOL_HITEC, .seed = 0x37E06C7B, .radio = {CC2500, R1M, 0}, .bits = 11, .first_delay = SETUP_RESULT,
     .bind = cycle({tx(2000), tx(10000)}), .data = cycle({tx(462), tx(2736), rx(4636), tx(6458)}),
     .fine_slot = 1},
    {.id = PROTOCOL_E010, .seed = 0xFF8F735C, .radio = {CC2500_XN297L, R250K, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(150)}), .data = cycle({tx(150)}), .fine_slot = 1},
    {.id = PROTOCOL_SLT, .seed = 0x2AD61D54, .radio = {NRF_PLAIN, R250K, 0}, .bits = 10, .first_delay = 50000,
     .bind = cycle({tx(19000)}), .data = cycle({tx(1000), tx(1000), tx(19000)})},
    {.id = PROTOCOL_HISKY, .seed = 0x31B03DD5, .radio = {NRF_PLAIN, R250K, 0}, .bind_rate = R1M, .bits = 10,
     .first_delay = 1000, .bind = cycle({tx(100)}), .data = cycle({tx(100)})},
    {.id = PROTOCOL_CFLIE, .seed = 0x2B5C138B, .radio = {NRF_PLAIN, R2M, 0}, .bits = 10, .first_delay = SETUP_RESULT,
     .bind = cycle({tx(10000)}), .data = cycle({tx(500), rx(10000)})},
    {.id = PROTOCOL_H377, .seed = 0xABBF3B84, .radio = {NRF_PLAIN, R1M, 0}, .bits = 10, .first_delay = 1000,
     .bind = cycle({tx(100)}), .data = cycle({tx(100)})},
    {.id = PROTOCOL_HM830, .seed = 0xAE80B07A, .radio = {NRF_PLAIN, R1M, 0}, .bits = 8, .first_delay = 50000,
     .bind = cycle({tx(20000)}), .data = cycle({tx(14000)})},
    // "Format" WLToys 2000, Feilun 1200.
    {.id = PROTOCOL_KN, .seed = 0x177F53C2, .radio = {NRF_PLAIN, R1M, 2000},
     .variants = {{{2, 1, true}, {NRF_PLAIN, R1M, 1200}}}, .bits = 10, .first_delay = 10000,
     .bind = cycle({tx(1000)}), .data = cycle({tx(PERIOD)}), .rebind_slot = 0},
    {.id = PROTOCOL_ESKY150, .seed = 0xB4B4E566, .radio = {NRF_PLAIN, R2M, 0}, .bits = 10, .first_delay = 10000,
     .bind = cycle({tx(2000)}), .data = cycle({tx(4800)}), .rebind_slot = 0},
    {.id = PROTOCOL_ESKY, .seed = 0xC1FB0CF7, .radio = {NRF_PLAIN, R1M, 0}, .bits = 10, .first_delay = 50000,
     .bind = cycle({tx(100)}), .data = cycle({tx(150), tx(3333)})},
    {.id = PROTOCOL_BLUEFLY, .seed = 0xFFADA062, .radio = {NRF_PLAIN, R250K, 0}, .bits = 10, .first_delay = 1000,
     .bind = cycle({tx(100)}), .data = cycle({tx(100)})},
    // "Format" Blue-A 6000, the others 1316.
    {.id = PROTOCOL_CX10, .seed = 0x26BB9D18, .radio = {NRF_XN297, R1M, 1316},
     .variants = {{format_is(1), {NRF_XN297, R1M, 6000}}}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(PERIOD)}), .data = cycle({tx(PERIOD)})},
    // "Format" CG023 8200, YD-829 4100.
    {.id = PROTOCOL_CG023, .seed = 0xCE6F291A, .radio = {NRF_XN297, R1M, 8200},
     .variants = {{format_is(1), {NRF_XN297, R1M, 4100}}}, .bits = 8, .first_delay = 500,
     .bind = cycle({tx(PERIOD)}), .data = cycle({tx(PERIOD)})},
    // "Format" Hontai plain, JJRCX1 and FQ777-951 XN297.
    {.id = PROTOCOL_HONTAI, .seed = 0xB4E16C74, .radio = {NRF_PLAIN, R1M, 0},
     .variants = {{format_is(1), {NRF_XN297, R1M, 0}}, {format_is(2), {NRF_XN297, R1M, 0}}}, .bits = 10,
     .first_delay = 500, .bind = cycle({tx(150)}), .data = cycle({tx(150)})},
    {.id = PROTOCOL_FY326, .seed = 0x488B09AC, .radio = {NRF_PLAIN, R250K, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(300)}), .data = cycle({tx(1500)})},
    // "Format" H8 3D 1800, H20H 9340, H20 Mini and H30 Mini 3100.
    {.id = PROTOCOL_H8_3D, .seed = 0xB97582C6, .radio = {NRF_XN297, R1M, 1800},
     .variants = {{format_is(1), {NRF_XN297, R1M, 9340}}, {format_is(2), {NRF_XN297, R1M, 3100}},
                  {format_is(3), {NRF_XN297, R1M, 3100}}},
     .bits = 8, .first_delay = 500, .bind = cycle({tx(PERIOD)}), .data = cycle({tx(PERIOD)})},
    // "Format" WLH08 .. H26WH plain 1M; E010 and Phoenix XN297 250k.
    {.id = PROTOCOL_MJXQ, .seed = 0xEC13F9AB, .radio = {NRF_PLAIN, R1M, 0},
     .variants = {{format_is(5), {NRF_XN297, R250K, 0}}, {format_is(6), {NRF_XN297, R250K, 0}}}, .bits = 8,
     .first_delay = 500, .bind = cycle({tx(150)}), .data = cycle({tx(150)})},
    // "Format" YZ i6S 3125, FY805 2460 at 250k, the others 2625.
    {.id = PROTOCOL_MT99XX, .seed = 0xC414D39D, .radio = {NRF_XN297, R1M, 2625},
     .variants = {{format_is(2), {NRF_XN297, R1M, 3125}}, {format_is(4), {NRF_XN297, R250K, 2460}}},
     .bits = 8, .first_delay = 500, .bind = cycle({tx(PERIOD)}), .data = cycle({tx(PERIOD)})},
    {.id = PROTOCOL_ASSAN, .seed = 0x0341123C, .radio = {NRF_PLAIN, R250K, 0}, .bind_rate = R1M, .bits = 11,
     .first_delay = 50000, .bind = cycle({tx(10000)}), .data = cycle({tx(1000), tx(2000), tx(5000), tx(22520)})},
    {.id = PROTOCOL_FQ777, .seed = 0x70FE21E4, .radio = {NRF_PLAIN, R250K, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(2000)}), .data = cycle({tx(2000)})},
    // "Format" Q303 1500 at 250k, the others 3000.
    {.id = PROTOCOL_Q303, .seed = 0x77BF23B9, .radio = {NRF_XN297, R1M, 3000},
     .variants = {{format_is(0), {NRF_XN297, R250K, 1500}}}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(PERIOD)}), .data = cycle({tx(PERIOD)})},
    {.id = PROTOCOL_GW008, .seed = 0xDDA3426B, .radio = {NRF_XN297_ENH, R1M, 0}, .bits = 8, .first_delay = 500,
     .bind = cycle({tx(5000)}), .data = cycle({tx(300), tx(2400)})},
    {.id = PROTOCOL_DM002, .seed = 0xB895579C, .radio = {NRF_XN297, R1M, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(6100)}), .data = cycle({tx(6100)})},
    {.id = PROTOCOL_BUGS3MINI, .seed = 0xFCE799CD, .radio = {NRF_XN297, R1M, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(6840)}), .data = cycle({tx(2000), rx(4840)})},
    {.id = PROTOCOL_E015, .seed = 0xA29AF482, .radio = {NRF_HS6200, R1M, 0}, .bits = 8, .first_delay = 500,
     .bind = cycle({tx(4500)}), .data = cycle({tx(4500)})},
    {.id = PROTOCOL_NCC1701, .seed = 0x1D978D8C, .radio = {NRF_PLAIN, R250K, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(1000), tx(10333)}), .data = cycle({tx(2000), rx(8333)})},
    {.id = PROTOCOL_V911S, .seed = 0x07362BEA, .radio = {NRF_XN297, R250K, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(3300)}), .data = cycle({tx(2500), tx(2500)})},
    {.id = PROTOCOL_LOLI, .seed = 0x84533247, .radio = {NRF_PLAIN, R250K, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(5000)}), .data = cycle({tx(2500), rx(2500)}), .sends_config = true},
    {.id = PROTOCOL_E016H, .seed = 0x2B2CBD4C, .radio = {NRF_XN297, R1M, 0}, .bits = 10, .first_delay = 500,
     .bind = cycle({tx(4080)}), .data = cycle({tx(4080)})},
    {.id = PROTOCOL_V761, .seed = 0xF54A0756, .radio = {NRF_XN297, R1M, 0}, .bits = 8, .first_delay = 500,
     .bind = cycle({tx(15730)}), .data = cycle({tx(7060)})},
};
// clang-format on

constexpr bool program_is_sound(const Program &p, bool has_period)
{
    // An empty program would make family_cb() take a remainder by zero.
    if (p.count == 0 || p.count > MAX_STEPS)
        return false;
    // A PERIOD step in a row without a period would return a delay of zero to the timer.
    for (unsigned i = 0; i < p.count; i++)
        if (p.steps[i].delay == PERIOD && !has_period)
            return false;
    return true;
}

// Checks the table at compile time, so a bad row stops the build instead of showing up on the air.
constexpr bool family_is_sound()
{
    for (const FamilyModule &m : family) {
        bool periods = m.radio.period != 0;
        // Where the basic radio has a period, the steps may rely on it, so each variant in use
        // needs one too: Corona has 14000 and its variants 7000 and 9000. Hontai has no period and
        // spells out its delays, so its variants may leave it at 0.
        for (const Variant &v : m.variants)
            if (v.when.slot >= 0 && v.radio.period == 0 && periods)
                return false;
        // The width limit keeps the largest channel value within 16 bits, the size of an option
        // value in a configuration frame.
        if (m.bits < 1 || m.bits > 16 || !program_is_sound(m.bind, periods) ||
            !program_is_sound(m.data, periods))
            return false;
        // With a repeated id, make_index() would keep only the later row. A repeated seed would
        // start two modules' transmitter id from the same number.
        for (const FamilyModule &n : family)
            if (&n != &m && (n.id == m.id || n.seed == m.seed))
                return false;
    }
    return true;
}
// Change this count together with the table; it catches a row dropped or added by accident.
static_assert(std::size(family) == 35);
static_assert(family_is_sound(), "family table: a program, a period or an id is inconsistent");

// Turns the table round into a lookup from protocol id to row number, with -1 for protocols
// outside the family. An int8_t entry can address rows up to 127.
constexpr std::array<int8_t, PROTOCOL_COUNT> make_index()
{
    std::array<int8_t, PROTOCOL_COUNT> index{};
    for (int8_t &i : index)
        i = -1;
    for (unsigned k = 0; k < std::size(family); k++)
        index[family[k].id] = static_cast<int8_t>(k);
    return index;
}
constexpr std::array<int8_t, PROTOCOL_COUNT> family_index = make_index();

// The range test comes first because the id is used as an array index. Callers have to expect null
// for a protocol that has no row.
const FamilyModule *find(unsigned id)
{
    return id < PROTOCOL_COUNT && family_index[id] >= 0 ? &family[family_index[id]] : nullptr;
}

Radio radio_of(const FamilyModule &m)
{
    for (const Variant &v : m.variants)
        if (PROTOCOL_OptionHolds(v.when))
            return v.radio;
    return m.radio;
}

// ---- Radio layers ----

inline constexpr unsigned ADDRESS_LEN = FAMILY_ADDRESS_LEN;
inline constexpr unsigned NUM_HOPS = FAMILY_HOPS;
inline constexpr unsigned MAX_FRAME = 32;
// Address every family receiver listens on while it waits for a binding.
inline constexpr const uint8_t (&BIND_ADDRESS)[ADDRESS_LEN - 1] = FAMILY_BIND_ADDRESS;
// Without a bind window a module sends this many bind frames.
inline constexpr uint16_t BIND_FRAMES = 50;
// Frames that carry the receiver configuration after it changed.
inline constexpr uint8_t CONFIG_FRAMES = 4;

// Groups the layers by the chip that has to be driven; the four NRF layers share the default. Mode
// changes, set-up and channel range go by chip, while address and payload handling go by layer.
constexpr Module chip_of(Layer layer)
{
    switch (layer) {
    case CYRF: return MODULE_CYRF6936;
    case A7105: return MODULE_A7105;
    case CC2500:
    case CC2500_XN297L: return MODULE_CC2500;
    default: return MODULE_NRF24L01;
    }
}

// The hopping channels; the first is the bind channel.
constexpr FamilyBand channels_of(Layer layer)
{
    return FAMILY_BandOf(chip_of(layer));
}

// Largest frame each layer carries with a 5-byte address.
constexpr unsigned max_payload(Layer layer)
{
    // The XN297 layers put address and CRC into the chip's 32-byte payload, so less is left for
    // the frame: 32 - 5 - 2 = 25 bytes, or 23 for the enhanced form. start() uses these limits to
    // cut the number of channel slots.
    switch (layer) {
    case CYRF: return 16;  // the CYRF6936 transmit buffer
    case CC2500_XN297L:
    case NRF_XN297: return MAX_FRAME - ADDRESS_LEN - 2;  // address and CRC in the FIFO
    case NRF_XN297_ENH: return MAX_FRAME - ADDRESS_LEN - 4;
    case NRF_HS6200: return HS6200_MAX_PAYLOAD;
    default: return MAX_FRAME;
    }
}

// Header, channel bits rounded up to whole bytes, and one checksum byte. Twelve channels of 11
// bits are 132 bits, and (132 + 7) / 8 = 17 bytes.
constexpr unsigned frame_length(unsigned channels, unsigned bits)
{
    return FAMILY_HEADER_LEN + (channels * bits + 7) / 8 + 1;
}

// CC2500 set-up of the family: fixed packet length, no chip CRC (the frame
// has its checksum; the XN297L frame its own CRC), 2.4 GHz base, 250 kbit/s.
struct RegValue {
    uint8_t reg, value;
};
// Written in this order by radio_setup(). Sync word, packet length, channel and frequency offset
// are left out because they depend on the module, the options or the frame and are written
// separately through the register names below.
constexpr RegValue cc2500_regs[] = {
    {0x02, 0x06}, {0x07, 0x04}, {0x08, 0x00}, {0x0B, 0x0A}, {0x0D, 0x5C}, {0x0E, 0x4E},
    {0x0F, 0xC3}, {0x10, 0x2D}, {0x11, 0x3B}, {0x12, 0x13}, {0x13, 0x22}, {0x14, 0xF8},
    {0x15, 0x62}, {0x17, 0x30}, {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C}, {0x1B, 0xC7},
    {0x1C, 0x00}, {0x1D, 0xB0}, {0x21, 0xB6}, {0x23, 0xEA}, {0x24, 0x0A}, {0x25, 0x00},
    {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B},
};
enum : uint8_t {
    CC2500_SYNC1 = 0x04,
    CC2500_SYNC0 = 0x05,
    CC2500_PKTLEN = 0x06,
    CC2500_CHANNR = 0x0A,
    CC2500_FSCTRL0 = 0x0C,
};

// ---- Module state ----

struct State {
    // Points into the constant table and is null until the first start(). FAMILY_Command()
    // compares it to see which module owns this state.
    const FamilyModule *module;
    Radio radio;
    uint32_t txid;
    uint8_t address[ADDRESS_LEN];  // the chip address in use
    uint8_t hops[NUM_HOPS];
    uint8_t hop;
    uint8_t num_channels;    // channels the model sends
    // Slots from num_channels up to this number are still sent, filled with the centre value, so
    // the frame length does not follow the model's channel count.
    uint8_t frame_channels;  // channel slots of the frame
    uint8_t frame[MAX_FRAME];
    uint8_t frame_len;
    // Counts frames built and wraps at 256; the frame carries only the bits under
    // FAMILY_COUNTER_MASK.
    uint8_t counter;
    // Index of the next step in the current program, bind or data. It has to go back to 0 when the
    // program changes, as the two can differ in length.
    uint8_t step;
    bool binding;
    // Set by a LISTEN step, so that the next callback reads the reply and returns the radio to
    // transmit before anything else.
    bool listening;
    bool telemetry_on;
    volatile uint8_t config_left;  // set from the main loop (set-options)
    // Counts down only when bind_window is BIND_NONE; otherwise the dialog or bind_end closes the
    // binding.
    uint16_t bind_frames_left;
    uint32_t bind_end;  // CLOCK_getms() at which a timed bind window ends
    // BIND_NONE: a fixed number of bind frames. Positive: a window in milliseconds. Other values:
    // open until the bind state is cleared from outside.
    int32_t bind_window;
};
static_assert(std::is_trivially_copyable_v<State>);
// One state for the whole family, so one module runs at a time and start() overwrites whatever the
// previous one left.
State st;

uint8_t channel_trim(uint8_t ch)
{
    const int v = ch + PROTOCOL_Option(st.module->coarse_slot);
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void set_address(bool bind)
{
    if (bind) {
        for (unsigned i = 0; i < ADDRESS_LEN - 1; i++)
            st.address[i] = BIND_ADDRESS[i];
    } else {
        for (unsigned i = 0; i < ADDRESS_LEN - 1; i++)
            st.address[i] = static_cast<uint8_t>(st.txid >> (8 * i));
    }
    st.address[ADDRESS_LEN - 1] = st.module->id;
    const uint32_t addr32 =
        st.address[0] | st.address[1] << 8 | st.address[2] << 16 | static_cast<uint32_t>(st.address[3]) << 24;
    const uint8_t rate = bind && st.module->bind_rate >= 0 ? static_cast<uint8_t>(st.module->bind_rate)
                                                           : static_cast<uint8_t>(st.radio.rate);
    switch (st.radio.layer) {
    case CYRF: CYRF_ConfigCRCSeed(static_cast<uint16_t>(addr32)); break;
    case A7105: A7105_WriteID(addr32); break;
    case CC2500:
        CC2500_WriteReg(CC2500_SYNC1, st.address[1]);
        CC2500_WriteReg(CC2500_SYNC0, st.address[0]);
        break;
    case CC2500_XN297L: break;  // the address travels inside the frame
    case NRF_PLAIN:
        NRF24L01_SetBitrate(static_cast<uint8_t>(rate));
        NRF24L01_WriteReg(NRF_SETUP_AW, ADDRESS_LEN - 2);
        NRF24L01_WriteRegisterMulti(NRF_TX_ADDR, st.address, ADDRESS_LEN);
        NRF24L01_WriteRegisterMulti(NRF_RX_ADDR_P0, st.address, ADDRESS_LEN);
        break;
    case NRF_XN297:
    case NRF_XN297_ENH:
        NRF24L01_SetBitrate(static_cast<uint8_t>(rate));
        XN297_SetTXAddr(st.address, ADDRESS_LEN);
        XN297_SetRXAddr(st.address, ADDRESS_LEN);
        XN297_Configure(0x0E);
        break;
    case NRF_HS6200:
        NRF24L01_SetBitrate(static_cast<uint8_t>(rate));
        // The emulation sends behind the 5-byte preamble it writes as the
        // transmit address; the chip's width must say 5 (its reset value
        // is not a valid width).
        NRF24L01_WriteReg(NRF_SETUP_AW, ADDRESS_LEN - 2);
        HS6200_SetTXAddr(st.address, ADDRESS_LEN);
        HS6200_Configure(0x0E);
        break;
    }
}

void radio_tx_mode()
{
    switch (chip_of(st.radio.layer)) {
    case MODULE_CYRF6936: CYRF_SetTxRxMode(TX_EN); break;
    case MODULE_A7105: A7105_SetTxRxMode(TX_EN); break;
    case MODULE_CC2500: CC2500_SetTxRxMode(TX_EN); break;
    default: NRF24L01_SetTxRxMode(TX_EN); break;
    }
}

// Writes no channel; the last radio_send() chose it. radio_tx_mode() has to follow before the next
// frame, which family_cb() does at its next call.
void radio_rx_mode()
{
    switch (chip_of(st.radio.layer)) {
    case MODULE_CYRF6936:
        CYRF_SetTxRxMode(RX_EN);
        CYRF_StartReceive();
        break;
    case MODULE_A7105:
        A7105_SetTxRxMode(RX_EN);
        A7105_Strobe(A7105_RX);
        break;
    case MODULE_CC2500:
        CC2500_SetTxRxMode(RX_EN);
        CC2500_Strobe(CC2500_SRX);
        break;
    default:
        // Drops payloads left from earlier, so that an old one is not read as the answer to the
        // last frame.
        NRF24L01_FlushRx();
        NRF24L01_SetTxRxMode(RX_EN);
        break;
    }
}

void radio_setup()
{
    const unsigned power = Model.tx_power;
    switch (chip_of(st.radio.layer)) {
    case MODULE_CYRF6936:
        CYRF_Reset();
        CYRF_SetPower(power);
        break;
    case MODULE_A7105:
        A7105_Reset();
        A7105_AdjustLOBaseFreq(PROTOCOL_Option(st.module->fine_slot));
        A7105_SetPower(power);
        A7105_Strobe(A7105_STANDBY);
        break;
    case MODULE_CC2500:
        CC2500_Reset();
        CC2500_Strobe(CC2500_SIDLE);
        for (const RegValue &r : cc2500_regs)
            CC2500_WriteReg(r.reg, r.value);
        CC2500_WriteReg(CC2500_FSCTRL0, static_cast<uint8_t>(PROTOCOL_Option(st.module->fine_slot)));
        CC2500_SetPower(power);
        CC2500_Strobe(CC2500_SCAL);
        break;
    default:
        NRF24L01_Initialize();
        NRF24L01_Reset();
        NRF24L01_WriteReg(NRF_EN_AA, 0x00);  // no auto acknowledge
        NRF24L01_WriteReg(NRF_EN_RXADDR, 0x01);
        NRF24L01_WriteReg(NRF_SETUP_RETR, 0x00);
        NRF24L01_WriteReg(NRF_RX_PW_P0, FAMILY_REPLY_LEN);
        NRF24L01_SetPower(power);
        XN297_SetScrambledMode(1);
        if (st.radio.layer == NRF_PLAIN)
            NRF24L01_WriteReg(NRF_CONFIG, 0x0E);
        break;
    }
    set_address(st.binding);
    radio_tx_mode();
}

// Sends st.frame as build_frame() left it, on the trimmed channel. It does not touch the hop index
// or the step, so the caller decides what comes next.
void radio_send(uint8_t channel)
{
    channel = channel_trim(channel);
    switch (st.radio.layer) {
    case CYRF:
        CYRF_ConfigRFChannel(channel);
        CYRF_WriteDataPacketLen(st.frame, st.frame_len);
        break;
    case A7105: A7105_WriteData(st.frame, st.frame_len, channel); break;
    case CC2500:
        // The chip is taken to idle before channel and packet length are changed for the new
        // frame.
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_CHANNR, channel);
        CC2500_WriteReg(CC2500_PKTLEN, st.frame_len);
        CC2500_WriteData(st.frame, st.frame_len);
        break;
    // The encoded frame contains the address and its own CRC, so it is longer than st.frame and
    // the chip needs the encoded length. The limit in max_payload() keeps the result within
    // MAX_FRAME: 25 + 5 + 2 = 32.
    case CC2500_XN297L: {
        uint8_t air[MAX_FRAME];
        const uint8_t len = XN297_EncodeFrame(air, st.address, ADDRESS_LEN, st.frame, st.frame_len, 1, 1);
        CC2500_Strobe(CC2500_SIDLE);
        CC2500_WriteReg(CC2500_CHANNR, channel);
        CC2500_WriteReg(CC2500_PKTLEN, len);
        CC2500_WriteData(air, len);
        break;
    }
    default:
        NRF24L01_WriteReg(NRF_RF_CH, channel);
        // Clears the interrupt flags of the previous frame; together with the flush this gives the
        // new payload an empty transmit FIFO.
        NRF24L01_WriteReg(NRF_STATUS, 0x70);
        NRF24L01_FlushTx();
        if (st.radio.layer == NRF_PLAIN)
            NRF24L01_WritePayload(st.frame, st.frame_len);
        else if (st.radio.layer == NRF_XN297)
            XN297_WritePayload(st.frame, st.frame_len);
        else if (st.radio.layer == NRF_XN297_ENH)
            XN297_WriteEnhancedPayload(st.frame, st.frame_len, 1, 0);
        else
            HS6200_WritePayload(st.frame, st.frame_len);
        break;
    }
}

// The receiver's reply, if one came in; false when the layer cannot read.
bool radio_read(uint8_t *reply)
{
    // True means that the layer has a read function, not that a packet has arrived. take_reply()
    // judges that by the contents. The HS6200 layer falls to the default and gives no reply.
    switch (st.radio.layer) {
    case CYRF: CYRF_ReadDataPacketLen(reply, FAMILY_REPLY_LEN); return true;
    case A7105: A7105_ReadData(reply, FAMILY_REPLY_LEN); return true;
    case CC2500:
    case CC2500_XN297L: CC2500_ReadData(reply, FAMILY_REPLY_LEN); return true;
    case NRF_PLAIN: NRF24L01_ReadPayload(reply, FAMILY_REPLY_LEN); return true;
    case NRF_XN297: XN297_ReadPayload(reply, FAMILY_REPLY_LEN); return true;
    case NRF_XN297_ENH: XN297_ReadEnhancedPayload(reply, FAMILY_REPLY_LEN); return true;
    default: return false;
    }
}

// ---- The frame ----

uint8_t checksum(const uint8_t *data, unsigned len)
{
    // The result brings the sum of all bytes, itself included, to 0 modulo 256. For 0x90 and 0x80
    // the sum is 0x110, its low byte 0x10, and the checksum 0xF0. A sum of 0 gives 0x100, which
    // the cast turns into 0.
    unsigned sum = 0;
    for (unsigned i = 0; i < len; i++)
        sum += data[i];
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

// Appends the `bits` low bits of `value` at bit position *pos of `out`.
void put_bits(uint8_t *out, unsigned *pos, uint32_t value, unsigned bits)
{
    // Highest bit first, filling each byte from its top. The ten-bit value 0x201 at position 32
    // puts 0x80 into byte 4 and 0x40 into byte 5. Bits are only set, not cleared, so the buffer
    // has to be zero beforehand.
    for (unsigned b = bits; b-- > 0; (*pos)++)
        if (value >> b & 1)
            out[*pos / 8] |= static_cast<uint8_t>(0x80 >> (*pos % 8));
}

void build_frame()
{
    const FamilyModule &m = *st.module;
    const bool config = m.sends_config && st.config_left && !st.binding;
    uint8_t *f = st.frame;
    for (unsigned i = 0; i < st.frame_len; i++)
        f[i] = 0;
    f[0] = m.id;
    f[1] = static_cast<uint8_t>((st.binding ? FAMILY_FLAG_BIND : 0) | (config ? FAMILY_FLAG_CONFIG : 0) |
                                (st.counter & FAMILY_COUNTER_MASK));
    f[2] = static_cast<uint8_t>(st.txid);
    f[3] = static_cast<uint8_t>(st.txid >> 8);
    const int32_t top = static_cast<int32_t>((1u << m.bits) - 1);
    unsigned pos = FAMILY_HEADER_LEN * 8;
    for (unsigned i = 0; i < st.frame_channels; i++) {
        uint32_t v;
        if (config)
            v = static_cast<uint16_t>(PROTOCOL_Option(static_cast<int8_t>(i < NUM_PROTO_OPTS ? i : -1)));
        else  // a channel the model does not send reads as centre
            v = static_cast<uint32_t>(
                scale_channel(i < st.num_channels ? i : unsigned{NUM_OUT_CHANNELS}, 0, top));
        put_bits(f, &pos, v, m.bits);
    }
    f[st.frame_len - 1] = checksum(f, st.frame_len - 1u);
    if (config)
        st.config_left = static_cast<uint8_t>(st.config_left - 1);
    st.counter++;
}

void take_reply()
{
    uint8_t r[FAMILY_REPLY_LEN];
    if (!radio_read(r) || !st.telemetry_on)
        return;
    if (r[0] != st.module->id || !(r[1] & 0x80) || r[2] != static_cast<uint8_t>(st.txid) ||
        r[3] != static_cast<uint8_t>(st.txid >> 8) ||
        checksum(r, FAMILY_REPLY_LEN - 1) != r[FAMILY_REPLY_LEN - 1])
        return;
    const int32_t value = r[4] << 8 | r[5];
    if (PROTOCOL_GetEntry(st.module->id)->telemetry_type == TELEM_DSM) {
        TELEMETRY_SetValue(TELEM_DSM_FLOG_VOLT1, value);
    } else {
        TELEMETRY_SetValue(TELEM_FRSKY_VOLT1, value);
        TELEMETRY_SetValue(TELEM_FRSKY_RSSI, r[6]);
    }
}

// ---- Binding and the callback ----

bool bind_over()
{
    // Called once after each bind frame, so a start value of 50 ends the binding right after the
    // fiftieth frame.
    if (st.bind_window == BIND_NONE)
        return --st.bind_frames_left == 0;
    if (PROTOCOL_Binding() == 0)  // closed from the dialog
        return true;
    // The signed difference stays correct when the millisecond clock wraps: with an end at 0x10
    // and the clock at 0xFFFFFFF0 it is -32, so the window is still open. A window that is not
    // positive has no time limit.
    return st.bind_window > 0 && static_cast<int32_t>(CLOCK_getms() - st.bind_end) >= 0;
}

// Switches from the bind to the data program. The bind state is cleared only if start() had opened
// a window, and set_address() then loads the module's own address and, on the NRF layers, the data
// rate.
void end_binding()
{
    st.binding = false;
    st.step = 0;
    if (st.bind_window != BIND_NONE)
        PROTOCOL_SetBindState(0);
    set_address(false);
}

uint16_t delay_of(const Step &s)
{
    return s.delay == PERIOD ? st.radio.period : s.delay;
}

// Runs one step of the current program and returns the time to the next. BUGS3's data cycle shows
// the flow: send at 0, listen at 1800, read the reply and send at 4000, and begin again at 6000.
uint16_t family_cb()
{
    // The reply belongs to the step before. It is taken first because the radio must be back in
    // transmit mode before this step can send.
    if (st.listening) {
        st.listening = false;
        take_reply();
        radio_tx_mode();
    }
    const Program &p = st.binding ? st.module->bind : st.module->data;
    const Step step = p.steps[st.step];
    // Advanced before the step is carried out, because end_binding() may set it to 0 below. Done
    // afterwards, the data program would begin with its second step.
    st.step = static_cast<uint8_t>((st.step + 1) % p.count);
    if (step.action == LISTEN) {
        radio_rx_mode();
        st.listening = true;
        return delay_of(step);
    }
    build_frame();
    if (st.binding) {
        // Bind frames stay on the first channel of the chip's range, so a receiver waiting for a
        // binding need not know the hops.
        radio_send(channels_of(st.radio.layer).first);
        if (bind_over())
            end_binding();
    } else {
        // The hop moves on with each data frame sent; a LISTEN step returns earlier and leaves it
        // in place.
        radio_send(st.hops[st.hop]);
        st.hop = static_cast<uint8_t>((st.hop + 1) % NUM_HOPS);
    }
    // `step` is a copy, so the frame that ends the binding is still followed by the delay of its
    // bind step.
    return delay_of(step);
}

// ---- Start ----

void make_hops()
{
    const FamilyBand c = channels_of(st.radio.layer);
    uint32_t state = st.txid;
    for (unsigned i = 0; i < NUM_HOPS; i++) {
        // Spread over the band: hop i falls into the i-th quarter.
        const unsigned quarter = c.count / NUM_HOPS;
        st.hops[i] =
            static_cast<uint8_t>(c.first + i * quarter + rand32_r(&state, static_cast<uint8_t>(i)) % quarter);
    }
}

// Sets the module going from scratch, with the bind program or straight with the data program. The
// order matters: the radio choice decides the frame size and the hops, and radio_setup() needs
// nearly all of the state.
void start(const FamilyModule &m, bool bind)
{
    // family_cb() works on `st`, so it must not run while the state is cleared and filled again.
    CLOCK_StopTimer();
    st = {};
    st.module = &m;
    st.radio = radio_of(m);
    st.txid = PROTOCOL_DeriveTxIdFrom(m.seed);
    st.num_channels = static_cast<uint8_t>(PROTOCOL_ChannelsToSend(m.id));
    // Slots that fit once header and checksum are taken off, rounded down: ten free bytes are 80
    // bits, enough for seven channels of 11 bits.
    const unsigned most = (max_payload(st.radio.layer) - FAMILY_HEADER_LEN - 1) * 8 / m.bits;
    const intptr_t slots = PROTOCOL_TableAnswer(m.id, PROTO_CMD_NUM_CHANNELS);
    // The registry's channel count, limited to what fits. A negative answer becomes no slots at
    // all, which leaves a frame of header and checksum.
    st.frame_channels = static_cast<uint8_t>(slots < 0                             ? 0
                                             : static_cast<unsigned>(slots) < most ? slots
                                                                                   : most);
    if (st.num_channels > st.frame_channels)
        st.num_channels = st.frame_channels;
    // Based on the slots, not on the channels the model sends, so it stays the same until the next
    // start.
    st.frame_len = static_cast<uint8_t>(frame_length(st.frame_channels, m.bits));
    st.telemetry_on = PROTOCOL_TableAnswer(m.id, PROTO_CMD_TELEMETRY_STATE) == 1;
    // Lets the first data frames after a start carry the options, without waiting for the user to
    // change one.
    st.config_left = m.sends_config ? CONFIG_FRAMES : 0;
    st.binding = bind;
    make_hops();
    radio_setup();
    if (bind) {
        st.bind_window = PROTOCOL_TableBindWindow(m.id);
        st.bind_frames_left = BIND_FRAMES;
        // Counted from here, after the chip set-up, so the time spent on it does not shorten the
        // window.
        st.bind_end = CLOCK_getms() + static_cast<uint32_t>(st.bind_window > 0 ? st.bind_window : 0);
        if (st.bind_window != BIND_NONE)
            PROTOCOL_SetBindState(st.bind_window);
    }
    const Program &p = bind ? m.bind : m.data;
    // SFHSS uses SETUP_RESULT, so its first callback comes after 2000 when binding and after 1630
    // otherwise.
    const uint16_t first = m.first_delay == SETUP_RESULT ? delay_of(p.steps[0]) : m.first_delay;
    CLOCK_StartTimer(first, family_cb);
}

// Init binds where the module binds at every start, or, for a module with a
// "Re-bind" option, when it is "Yes".
bool binds_at_init(const FamilyModule &m)
{
    if (m.rebind_slot >= 0)
        return PROTOCOL_Option(m.rebind_slot) == 1;
    return PROTOCOL_TableAnswer(m.id, PROTO_CMD_AUTOBIND) == 1;
}

}  // namespace

bool FAMILY_Has(unsigned id)
{
    return find(id) != nullptr;
}

// Does not limit `channels` to what the layer can carry; FAMILY_MaxPayload() gives the bound to
// compare with. An id without a row gives 0.
unsigned FAMILY_FrameLength(unsigned id, unsigned channels)
{
    const FamilyModule *m = find(id);
    return m ? frame_length(channels, m->bits) : 0;
}

unsigned FAMILY_ChannelBits(unsigned id)
{
    const FamilyModule *m = find(id);
    return m ? m->bits : 0;
}

// Follows the model's current format: MJXQ gives 32 on the plain layer, but 25 with format 5,
// which uses XN297.
unsigned FAMILY_MaxPayload(unsigned id)
{
    const FamilyModule *m = find(id);
    return m ? max_payload(radio_of(*m).layer) : 0;
}

// Common entry of all the handlers below. Init and bind both restart the module completely; a bind
// command binds even where the "Re-bind" option says no.
intptr_t FAMILY_Command(unsigned id, ProtoCmds cmd)
{
    const FamilyModule *m = find(id);
    if (!m)
        return 0;
    switch (cmd) {
    case PROTO_CMD_INIT: start(*m, binds_at_init(*m)); return 0;
    case PROTO_CMD_BIND: start(*m, true); return 0;
    case PROTO_CMD_SET_OPTIONS:
        // The receiver configuration rides in the next frames.
        if (m->sends_config && st.module == m)
            st.config_left = CONFIG_FRAMES;
        return 0;
    default: return PROTOCOL_DefaultAnswer(id, cmd);
    }
}

// ---- The family's command handlers ----

intptr_t WFLY_Cmds(ProtoCmds cmd)
{
    // A handler receives only the command, so each of these small functions adds the protocol id
    // that picks the table row.
    return FAMILY_Command(PROTOCOL_WFLY, cmd);
}

intptr_t BUGS3_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_BUGS3, cmd);
}

intptr_t SKYARTEC_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_SKYARTEC, cmd);
}

intptr_t SFHSS_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_SFHSS, cmd);
}

intptr_t Corona_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_CORONA, cmd);
}

intptr_t Hitec_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_HITEC, cmd);
}

intptr_t E010_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_E010, cmd);
}

intptr_t SLT_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_SLT, cmd);
}

intptr_t HiSky_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_HISKY, cmd);
}

intptr_t CFlie_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_CFLIE, cmd);
}

intptr_t H377_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_H377, cmd);
}

intptr_t HM830_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_HM830, cmd);
}

// An init binds only if option 0 is 1; otherwise the module starts directly with its data program.
// ESKY150 works the same way.
intptr_t KN_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_KN, cmd);
}

intptr_t ESKY150_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_ESKY150, cmd);
}

intptr_t ESKY_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_ESKY, cmd);
}

intptr_t BlueFly_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_BLUEFLY, cmd);
}

intptr_t CX10_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_CX10, cmd);
}

intptr_t CG023_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_CG023, cmd);
}

intptr_t HonTai_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_HONTAI, cmd);
}

intptr_t FY326_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_FY326, cmd);
}

intptr_t H8_3D_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_H8_3D, cmd);
}

intptr_t MJXq_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_MJXQ, cmd);
}

intptr_t MT99XX_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_MT99XX, cmd);
}

intptr_t ASSAN_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_ASSAN, cmd);
}

intptr_t FQ777_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_FQ777, cmd);
}

intptr_t Q303_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_Q303, cmd);
}

intptr_t GW008_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_GW008, cmd);
}

intptr_t DM002_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_DM002, cmd);
}

intptr_t BUGS3MINI_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_BUGS3MINI, cmd);
}

intptr_t E015_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_E015, cmd);
}

intptr_t NCC1701_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_NCC1701, cmd);
}

intptr_t V911S_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_V911S, cmd);
}

// The one row with sends_config, so here a set-options command has an effect: the next data frames
// carry the options in place of the channels.
intptr_t LOLI_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_LOLI, cmd);
}

intptr_t E016H_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_E016H, cmd);
}

intptr_t V761_Cmds(ProtoCmds cmd)
{
    return FAMILY_Command(PROTOCOL_V761, cmd);
}
