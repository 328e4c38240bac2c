// The current model: one global record, kept in models/model<n>.ini.
//
// Every record here is plain, fixed-size data whose bytes are all
// determined (explicit padding, zeroed with the record), because the
// model's CRC-32 covers the whole record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "config/fields.h"  // mapstrcasecmp, for the names of files

enum {
    NUM_SOURCES = 59,  // source numbers 1..59 (0 = none)
    NUM_OUT_CHANNELS = 16,
    NUM_VIRT_CHANNELS = 10,
    NUM_CHANNELS = NUM_OUT_CHANNELS + NUM_VIRT_CHANNELS,
    NUM_TRIMS = 6,
    NUM_MIXERS = 104,
    NUM_TIMERS = 4,
    NUM_PROTO_OPTS = 8,
    NUM_TELEM_ALARMS = 6,
    NUM_PPM_INPUTS = 8,
    NUM_LAYOUT_ELEMS = 27,
    NUM_QUICKPAGES = 4,
    MAX_POINTS = 13,
    NUM_TRIM_ELEMS = 6,
    NUM_BOX_ELEMS = 8,
    NUM_BAR_ELEMS = 8,
    NUM_TOGGLE_ELEMS = 4,
};

struct Curve {
    uint32_t type;  // bits 0..6: curve type, bit 7: smoothing
    int8_t points[MAX_POINTS];
    uint8_t pad_[3];
};

struct Mixer {
    Curve curve;
    uint8_t src;
    uint8_t dest;
    uint8_t sw;
    int8_t scalar;
    int8_t offset;
    uint8_t flags;  // bits 0..3 mux type, bit 4 apply trim
    uint8_t beep_lock;
    uint8_t pad_;
};

struct Limit {
    uint8_t flags;  // bit 0 reverse, bit 1 failsafe enabled
    uint8_t safetysw;
    int16_t safetyval;
    uint8_t max;
    uint8_t min;
    uint8_t servoscale;
    uint8_t servoscale_neg;
    int8_t failsafe;
    uint8_t speed;
    int16_t subtrim;
};

struct Trim {
    uint8_t src;
    uint8_t buttons[2];  // [0] positive, [1] negative button number
    uint8_t step;
    uint8_t sw;
    int8_t value[6];
    uint8_t pad_;
};

struct Timer {
    uint8_t src;
    uint8_t resetsrc;
    uint16_t timer;  // seconds
    int32_t val;     // ms, permanent timers
    uint32_t type;
};

// One main-page element: x (bits 0..8), y (9..17), kind (18..21) and the
// source in the top byte.
struct elem {
    uint32_t blob;
    uint8_t extra[3];
    uint8_t pad_;
};

enum ModelType : uint32_t { MODELTYPE_HELI = 0, MODELTYPE_PLANE = 1, MODELTYPE_MULTI = 2 };
enum SwashType : uint32_t { SWASH_TYPE_NONE, SWASH_TYPE_120, SWASH_TYPE_120X, SWASH_TYPE_140, SWASH_TYPE_90 };
enum MixerMode : uint32_t { MIXER_ADVANCED = 0, MIXER_STANDARD = 1 };

// The two parts of ModelRecord::num_ppmin.
constexpr uint8_t PPMIN_COUNT_MASK = 0x3F;
constexpr unsigned PPMIN_MODE_SHIFT = 6;

struct ModelRecord {
    uint32_t fixed_id;
    uint32_t type;
    uint32_t protocol;
    int16_t proto_opts[NUM_PROTO_OPTS];
    uint8_t num_channels;
    uint8_t num_ppmin;  // bits 0..5 count, bits 6..7 ppmin_mode (masks below)
    uint16_t ppmin_centerpw;
    uint16_t ppmin_deltapw;
    uint8_t train_sw;
    uint8_t pad0_;
    uint32_t tx_power;
    uint32_t swash_type;
    uint8_t swash_invert;
    uint8_t swashmix[3];
    char name[24];
    char icon[24];
    char virtname[NUM_VIRT_CHANNELS][10];
    uint8_t templates[NUM_CHANNELS];
    uint8_t safety[NUM_SOURCES + 1];
    uint8_t telem_alarm[NUM_TELEM_ALARMS];
    int32_t telem_alarm_th[NUM_TELEM_ALARMS];
    uint8_t telem_flags;
    uint8_t pad2_[3];
    uint32_t mixer_mode;
    int8_t ppm_map[NUM_PPM_INPUTS];
    uint32_t permanent_timer;
    uint8_t videosrc;
    uint8_t videoch;
    int8_t video_contrast;
    int8_t video_brightness;
    Trim trims[NUM_TRIMS];
    Mixer mixers[NUM_MIXERS];
    Limit limits[NUM_OUT_CHANNELS];
    Timer timer[NUM_TIMERS];
    elem elements[NUM_LAYOUT_ELEMS];
    uint8_t pagecfg2_quickpage[NUM_QUICKPAGES];
};

static_assert(sizeof(Curve) == 20);
static_assert(sizeof(Mixer) == 28);
static_assert(sizeof(Limit) == 12);
static_assert(sizeof(Trim) == 12);
static_assert(sizeof(Timer) == 12);
static_assert(sizeof(elem) == 8);
static_assert(sizeof(ModelRecord) == 3780);
// No padding anywhere: every byte of the record is a field's byte.
static_assert(std::has_unique_object_representations_v<ModelRecord>);

enum { NUM_TX_POWERS = 8, TX_POWER_150MW = 7 };
inline constexpr const char *RADIO_TX_POWER_VAL[NUM_TX_POWERS] = {
    "100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW",
};

// The model types as files name them, by ModelType.
inline constexpr const char *MODEL_TYPE_NAMES[] = {"heli", "plane", "multi"};
// The folder of the model icons; a model's icon field holds its whole path.
inline constexpr char MODEL_ICON_DIR[] = "modelico/";

// Model.safety values.
enum SafetyRequirement : uint8_t { SAFE_NONE, SAFE_MIN, SAFE_ZERO, SAFE_MAX };

extern ModelRecord Model;

// The number of the current model (tx.ini keeps it).
int CONFIG_GetCurrentModel();

// Icons: the default of a model type, the icon to show for the current
// model, and the path of a file of "modelico/" (0 and `dest` untouched when
// `file_name` is no plain name that fits the 24-byte icon field).
const char *CONFIG_GetIcon(unsigned type);
const char *CONFIG_GetCurrentIcon();
int CONFIG_ParseIconName(char *dest, const char *file_name);
// 0 heli (also for any unknown name), 1 plane, 2 multi.
unsigned CONFIG_ParseModelType(const char *name);

// True for a file name that names a file directly inside its folder: not
// empty, no '/', '\\', "..", leading '.' or control character, and shorter
// than `size`.
bool CONFIG_IsPlainFileName(const char *name, size_t size);
