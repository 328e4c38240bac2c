// Swash: the swash plate's type and the signed mix of elevator, aileron and
// pitch (a negative mix is the function's inversion bit).
#include <cstdlib>
#include <iterator>

#include "config/display.h"
#include "engine/mixer.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/standard/common_standard.h"
#include "platform/printf.h"

namespace {

// Beyond the range: the text of a mix that a single servo does not use.
constexpr int32_t MIX_UNUSED = 1000;

// Ties a mix row to its two places in the model, as the size and the sign of a mix are stored
// apart. It is a template argument of get_mix and set_mix, so each row gets functions of its own.
struct SwashRow {
    unsigned mix;    // index of Model.swashmix
    uint8_t invert;  // its bit of Model.swash_invert
};
// The slots of swashmix do not follow the order of the rows on the page: elevator comes first on
// the page but sits in slot 1, aileron in slot 0.
constexpr SwashRow ELE_MIX = {1, SWASH_INV_ELEVATOR};
constexpr SwashRow AIL_MIX = {0, SWASH_INV_AILERON};
constexpr SwashRow PIT_MIX = {2, SWASH_INV_COLLECTIVE};

struct SwashObjs {
    guiTextSelect type;
    PageRowObjs mixes[3];
};

const char *type_text(char *buffer, int32_t type)
{
    // Indexed by the swash type, with "Servo" put in for %s: type 1 reads "3Servo 120". A type
    // outside 0..4 takes the first format; the bound 5 must follow the table's length.
    static constexpr const char *formats[] = {"1%s", "3%s 120", "3%s 120x", "3%s 140", "3%s 90"};
    tfp_snprintf(buffer, PAGE_ROW_TEXT, formats[type >= 0 && type < 5 ? type : 0], "Servo");
    return buffer;
}

bool mixes_used(const void *)
{
    return Model.swash_type != SWASH_TYPE_NONE;
}

// The type on the header line, beside the title: a selector of its own.
const char *type_cb(GuiObj *, int8_t direction, void *)
{
    int32_t type = static_cast<int32_t>(Model.swash_type);
    if (direction) {
        bool changed = false;
        type = GUI_TextSelectHelper(type, SWASH_TYPE_NONE, SWASH_TYPE_90, direction, 1, 1, &changed);
        if (changed) {
            Model.swash_type = static_cast<uint32_t>(type);
            // The type decides whether the mixes are used at all, so their rows must switch
            // between "None" and a number.
            for (PageRowObjs &row : PAGE_Objs<SwashObjs>().mixes)
                PAGE_RowRefresh(&row);
        }
    }
    return type_text(tempstring, type);
}

template <const SwashRow &R>
int32_t get_mix(const void *)
{
    // 1000 lies outside the rows' -100..100, so mix_text can tell it from a real mix.
    if (!mixes_used(nullptr))
        return MIX_UNUSED;
    int32_t mix = Model.swashmix[R.mix];
    return Model.swash_invert & R.invert ? -mix : mix;
}

template <const SwashRow &R>
void set_mix(void *, int32_t value)
{
    // A value of -60 is stored as 60 with the inversion bit set; 60 clears the bit again. Zero
    // counts as not negative, so it clears the bit too.
    Model.swashmix[R.mix] = static_cast<uint8_t>(std::abs(value));
    Model.swash_invert =
        static_cast<uint8_t>(value < 0 ? Model.swash_invert | R.invert : Model.swash_invert & ~R.invert);
}

const char *mix_text(char *buffer, int32_t value)
{
    if (value == MIX_UNUSED)
        return "None";
    tfp_snprintf(buffer, PAGE_ROW_TEXT, "%d", static_cast<int>(value));
    return buffer;
}

constexpr PageRow mix_rows[] = {
    {.label = "ELE Mix",
     .min = -100,
     .max = 100,
     .step = 1,
     .large_step = 5,
     .text = mix_text,
     .get = get_mix<ELE_MIX>,
     .set = set_mix<ELE_MIX>,
     .enabled = mixes_used},
    {.label = "AIL Mix",
     .min = -100,
     .max = 100,
     .step = 1,
     .large_step = 5,
     .text = mix_text,
     .get = get_mix<AIL_MIX>,
     .set = set_mix<AIL_MIX>,
     .enabled = mixes_used},
    {.label = "PIT Mix",
     .min = -100,
     .max = 100,
     .step = 1,
     .large_step = 5,
     .text = mix_text,
     .get = get_mix<PIT_MIX>,
     .set = set_mix<PIT_MIX>,
     .enabled = mixes_used},
};

// The mixes in columns 11..15.
constexpr PageRowLayout MIX_LAYOUT = {0, 10, 11, 5};

}  // namespace

void PAGE_SwashInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader("SwashType");
    PAGE_SetActionCB(PAGE_ExitToMenuKeys);
    SwashObjs &objs = PAGE_Objs<SwashObjs>();
    GUI_CreateTextSelectPlate(&objs.type, 11, 0, 12, 1, &Display.textsel, nullptr, type_cb, nullptr);
    // The rows are given &Model as their data, but the callbacks above ignore it and reach Model
    // directly.
    for (unsigned i = 0; i < std::size(mix_rows); i++)
        PAGE_CreateRow(&objs.mixes[i], nullptr, MIX_LAYOUT, static_cast<int>(2 + i), &mix_rows[i], &Model);
}
