// The modal sub-pages of the model setup page: the swash plate, the
// protocol's options, the PPM input and the video output; and the video
// settings as a page of their own. Each is a list of rows over the model;
// Exit goes back to the model setup page (the video page: to the menu).
#include <cstring>

#include "config/display.h"
#include "config/model.h"
#include "display/lcd.h"
#include "engine/inputs.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "pages/model_page.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"

namespace {

// Used for table rows and the page's own rows alike, so their labels and values line up.
constexpr PageRowLayout layout = {0, 13, 14, 9};
constexpr int8_t PPM_UNMAPPED = -1;

// Rows the page makes itself (a source selector, a map entry, an option
// from the protocol's table) beside the table rows.
struct OwnRow {
    guiLabel label;
    guiTextSelect value;
    // A copy held with the row, because the label object is given this pointer and callers may
    // pass a buffer that ends with their function.
    char label_text[16];
    uint8_t index;
};

// One line of the list: a table row or one of the page's own.
struct SubLine {
    // Only one member is live, told by is_own; row_cb() sets it and getobj_cb() relies on it.
    union {
        PageRowObjs table;
        OwnRow own;
    };
    bool is_own;
};

struct SubPageObjs {
    guiScrollable list;
    // One entry per visible line, not per row of the list, so entries are refilled as the list
    // scrolls.
    SubLine line[MODEL_SHOWN_ROWS];
};
static_assert(PAGE_IsStorableRecord<SubPageObjs>());

SubPageObjs &objs = PAGE_Objs<SubPageObjs>();

// What a sub-page lists: `table_count` rows of `table` first, then
// `own_count` rows the page makes with `own_row`.
struct SubPage {
    const PageRow *table;
    uint8_t table_count;
    uint8_t own_count;
    // Gets an index counted from 0 among the page's own rows, wherever they stand in the list.
    void (*own_row)(OwnRow *row, int y, unsigned index);
    bool own_first = false;  // the page's own rows ahead of the table's
};
// A copy of the description, since row_cb() still needs it after show_sub_page() has returned and
// callers pass a temporary.
SubPage sub;
// Null sends Exit to the menu.
void (*exit_to)(int8_t);

unsigned sub_keys(uint32_t buttons, uint8_t flags, void *)
{
    // Releases are reported as handled without doing anything; keys other than Exit are passed on
    // with 0.
    if (flags & BUTTON_RELEASE)
        return 1;
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    // Modal mode is ended before the next page is opened, for both ways out.
    PAGE_SetModal(0);
    if (exit_to)
        exit_to(-1);
    else
        PAGE_ChangeByID(PAGEID_MENU, -1);
    return 1;
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= static_cast<int>(MODEL_SHOWN_ROWS) || absrow < 0)
        return 0;
    SubLine &line = objs.line[relrow];
    // The line may still hold the other kind of row from before a scroll, so the union and is_own
    // start fresh.
    line = SubLine{};
    int table_row = sub.own_first ? absrow - sub.own_count : absrow;
    if (table_row >= 0 && table_row < sub.table_count)
        return PAGE_CreateRow(&line.table, nullptr, layout, y, &sub.table[table_row], &Model);
    unsigned index = static_cast<unsigned>(sub.own_first ? absrow : absrow - sub.table_count);
    // Rows past both groups, or own rows without a builder, create nothing and report 0.
    if (index >= sub.own_count || !sub.own_row)
        return 0;
    line.is_own = true;
    sub.own_row(&line.own, y, index);
    return 1;
}

GuiObj *getobj_cb(int relrow, int, void *)
{
    if (relrow < 0 || relrow >= static_cast<int>(MODEL_SHOWN_ROWS))
        return nullptr;
    SubLine &line = objs.line[relrow];
    // The two row types keep their selectable object in different places, so is_own must be right
    // before this is asked.
    return line.is_own ? &line.own.value.header : PAGE_RowObj(&line.table);
}

// Builds a sub-page; `modal` for the model page's own, whose Exit goes back
// to it.
void show_sub_page(const char *title, const SubPage &page, bool modal)
{
    // Stored before the list is created, because row_cb() reads it to build the rows.
    sub = page;
    exit_to = modal ? PAGE_ModelInit : nullptr;
    PAGE_SetModal(modal);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(title);
    PAGE_SetActionCB(sub_keys);
    unsigned count = page.table_count + page.own_count;
    // A page without rows shows only its header; the key handler is already set, so Exit still
    // works.
    if (!count)
        return;
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, MODEL_SHOWN_ROWS, 1, static_cast<uint8_t>(count),
                         row_cb, getobj_cb, nullptr, nullptr);
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&objs.list.header, 0));
}

void own_row_label(OwnRow *row, int y, const char *text)
{
    // Longer names are cut to fit label_text, 15 characters and the terminator.
    strlcpy(row->label_text, text, sizeof row->label_text);
    GUI_CreateLabelBox(&row->label, layout.label_x, y, layout.label_w, 1, &Display.Default, nullptr, nullptr,
                       row->label_text);
}

// --- a source selector bound to a source byte of the model: stepped by the
// keys or chosen by moving the stick or switch; Enter inverts it.

const char *source_text(uint8_t src)
{
    // The name is built in a buffer of its full size first, then cut to the length a row can show.
    char name[INPUT_NAME_SIZE];
    INPUT_SourceName(name, src);
    strlcpy(tempstring, name, PAGE_ROW_TEXT);
    return tempstring;
}

// The field points into the model, so a change takes effect there directly. The hook may be null,
// and runs after the field has been written.
struct SourceBinding {
    uint8_t *field;
    void (*changed)();
};

// Direction 0 only returns the text. The hook runs only for a real change, not on every redraw.
const char *bound_source_cb(GuiObj *, int8_t direction, void *data)
{
    const auto *bind = static_cast<const SourceBinding *>(data);
    if (direction != 0) {
        uint8_t changed = 0;
        unsigned src = INPUT_SelectSource(*bind->field, direction, &changed);
        if (changed) {
            *bind->field = static_cast<uint8_t>(src);
            if (bind->changed)
                bind->changed();
        }
    }
    return source_text(*bind->field);
}

void bound_source_input(GuiObj *obj, unsigned source, int32_t, void *data)
{
    const auto *bind = static_cast<const SourceBinding *>(data);
    uint8_t changed = 0;
    // Moving a control may leave the selection as it is; then neither the hook nor a redraw is
    // needed.
    unsigned src = INPUT_SelectInput(*bind->field, source, &changed);
    if (!changed)
        return;
    *bind->field = static_cast<uint8_t>(src);
    if (bind->changed)
        bind->changed();
    _GUI_Redraw(obj);
}

void bound_source_invert(GuiObj *obj, void *data)
{
    const auto *bind = static_cast<const SourceBinding *>(data);
    // There is nothing to invert while no source is chosen.
    if (!INPUT_SourceNumber(*bind->field))
        return;
    *bind->field ^= SRC_INVERTED;
    // Inverting can flip the switch's state, so the hook must run here as it does for a new
    // source.
    if (bind->changed)
        bind->changed();
    _GUI_Redraw(obj);
}

void create_source_row(OwnRow *row, int y, const char *label, const SourceBinding *bind)
{
    own_row_label(row, y, label);
    // The binding is handed over by address, so it must outlive the row; the ones in use have
    // static storage. The callbacks turn it back to const and write only through its field
    // pointer.
    GUI_CreateTextSourcePlate(&row->value, layout.value_x, y, layout.value_w, 1, &Display.textsel,
                              bound_source_invert, bound_source_cb, bound_source_input,
                              const_cast<SourceBinding *>(bind));
}

// --- Swash plate

constexpr const char *swash_names[] = {"None", "120", "120X", "140", "90"};
// The swash type is the index into the names, so a new type needs a name at the same position.
static_assert(std::size(swash_names) == SWASH_TYPE_90 + 1);
enum : uint8_t { INV_ELE = 0x01, INV_AIL = 0x02, INV_COL = 0x04 };
// The slot order differs from the order of the rows and of the invert bits: aileron is slot 0 and
// elevator slot 1, though elevator is listed first.
enum : uint8_t { MIX_AIL = 0, MIX_ELE = 1, MIX_COL = 2 };  // swashmix[]

const char *swash_text(char *, int32_t value)
{
    return value >= 0 && value < static_cast<int32_t>(std::size(swash_names)) ? swash_names[value] : "";
}
const char *invert_text(char *, int32_t on)
{
    return on ? "Inverted" : "Normal";
}
// The bit is a template argument because these callbacks do not use the pointer they are given;
// each axis gets its own set of functions.
template <uint8_t Bit>
int32_t invert_get(const void *)
{
    return (Model.swash_invert & Bit) != 0;
}
template <uint8_t Bit>
void invert_set(void *, int32_t on)
{
    // Sets or clears one axis's bit and leaves the other two alone.
    Model.swash_invert = static_cast<uint8_t>(on ? Model.swash_invert | Bit : Model.swash_invert & ~Bit);
}
template <uint8_t Bit>
void invert_pressed(GuiObj *obj, void *)
{
    Model.swash_invert ^= Bit;
    _GUI_Redraw(obj);
}

// Three axes share one byte, so the row goes through get and set functions where a plain field
// would overwrite the other bits.
#define SWASH_INV_ROW(name, bit)                                                                             \
    PageRow                                                                                                  \
    {                                                                                                        \
        .label = name, .min = 0, .max = 1, .text = invert_text, .get = invert_get<bit>,                      \
        .set = invert_set<bit>, .press = invert_pressed<bit>                                                 \
    }
#define SWASH_MIX_ROW(name, slot)                                                                            \
    PageRow                                                                                                  \
    {                                                                                                        \
        .label = name, .field = PAGE_ROW_FIELD(ModelRecord, FIELD_U8, swashmix[slot]), .min = 0, .max = 100, \
        .step = 1, .large_step = 5                                                                           \
    }

constexpr PageRow swash_rows[] = {
    {.label = "SwashType",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_U32, swash_type),
     .min = SWASH_TYPE_NONE,
     .max = SWASH_TYPE_90,
     .text = swash_text},
    SWASH_INV_ROW("ELE Inv", INV_ELE),
    SWASH_INV_ROW("AIL Inv", INV_AIL),
    SWASH_INV_ROW("COL Inv", INV_COL),
    SWASH_MIX_ROW("ELE Mix", MIX_ELE),
    SWASH_MIX_ROW("AIL Mix", MIX_AIL),
    SWASH_MIX_ROW("COL Mix", MIX_COL),
};
static_assert(std::size(swash_rows) == 7);

// --- Protocol options: one row per entry of the protocol's option table.

const char *option_cb(GuiObj *, int8_t direction, void *data)
{
    unsigned index = static_cast<unsigned>(GUI_DataToInt(data));
    ProtoOption opt;
    // An index beyond the model's array, or an option the protocol cannot supply, shows as blank
    // and is not changed.
    if (index >= NUM_PROTO_OPTS || !PROTOCOL_ReadOption(PROTOCOL_GetOptions(), index, &opt))
        return "";
    int16_t &value = Model.proto_opts[index];
    // A range brings its own limits. Otherwise the value is an index into the list of texts: with
    // 3 entries it runs from 0 to 2.
    int32_t min = opt.is_range ? opt.min : 0;
    int32_t max = opt.is_range ? opt.max : static_cast<int32_t>(opt.count) - 1;
    if (direction != 0) {
        bool changed = false;
        int32_t small = opt.is_range ? opt.small_step : 1, large = opt.is_range ? opt.large_step : 1;
        int32_t next = GUI_TextSelectHelper(value, min, max, direction, static_cast<uint32_t>(small),
                                            static_cast<uint32_t>(large), &changed);
        if (changed) {
            // Stored in the model before the protocol is told, and only when the value has really
            // changed.
            value = static_cast<int16_t>(next);
            PROTOCOL_SetOptions();
        }
    }
    if (opt.is_range) {
        tfp_snprintf(tempstring, PAGE_ROW_TEXT, "%d", static_cast<int>(value));
        return tempstring;
    }
    // A stored value that is outside the list shows as blank instead of reading past its end.
    return value >= 0 && value < static_cast<int32_t>(opt.count) ? opt.values[value] : "";
}

void option_row(OwnRow *row, int y, unsigned index)
{
    // The index stays below the count from MODELPROTO_Config(). The name is copied into the row,
    // so opt may be a local.
    ProtoOption opt;
    PROTOCOL_ReadOption(PROTOCOL_GetOptions(), index, &opt);
    own_row_label(row, y, opt.name);
    GUI_CreateTextSelectPlate(&row->value, layout.value_x, y, layout.value_w, 1, &Display.textsel, nullptr,
                              option_cb, GUI_IntToData(index));
}

// --- PPM input

unsigned ppm_mode()
{
    // One byte holds both the mode, in the upper bits, and the channel count, in the lower ones.
    return Model.num_ppmin >> PPMIN_MODE_SHIFT;
}
int32_t ppm_count_get(const void *)
{
    return Model.num_ppmin & PPMIN_COUNT_MASK;
}
void ppm_count_set(void *, int32_t count)
{
    // Only the count bits are replaced, so changing the number of channels cannot switch the mode.
    Model.num_ppmin =
        static_cast<uint8_t>((Model.num_ppmin & ~PPMIN_COUNT_MASK) | (count & PPMIN_COUNT_MASK));
}

// The order matters: MODELTRAIN_Config() takes just the first two rows for the Stick and Channel
// modes, and all of them for Extend.
constexpr PageRow trainer_rows[] = {
    {.label = "Center PW",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_U16, ppmin_centerpw),
     .min = 1000,
     .max = 1800,
     .step = 10,
     .large_step = 50},
    {.label = "Delta PW",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_U16, ppmin_deltapw),
     .min = 100,
     .max = 700,
     .step = 10,
     .large_step = 50},
    {.label = "Num Channels", .min = 1, .max = NUM_PPM_INPUTS, .get = ppm_count_get, .set = ppm_count_set},
};

constexpr SourceBinding train_switch = {&Model.train_sw, nullptr};

// A map entry: in Channel mode an output channel below the model's count
// (or none), in Stick mode an input by its abbreviated name.
const char *map_cb(GuiObj *, int8_t direction, void *data)
{
    unsigned i = static_cast<unsigned>(GUI_DataToInt(data));
    if (i >= NUM_PPM_INPUTS)
        return "";
    int8_t &entry = Model.ppm_map[i];
    if (ppm_mode() == PPM_IN_CHANNEL) {
        // An entry beyond the model's channels is shown as None but stays stored until a step
        // changes it. With 8 channels, entry 9 reads as None, and one step up makes it 0, shown as
        // Ch1.
        int32_t value = entry >= 0 && entry < Model.num_channels ? entry : PPM_UNMAPPED;
        if (direction != 0) {
            bool changed = false;
            int32_t next =
                GUI_TextSelectHelper(value, PPM_UNMAPPED, Model.num_channels - 1, direction, 1, 1, &changed);
            if (changed)
                entry = static_cast<int8_t>(value = next);
        }
        if (value < 0)
            return "None";
        tfp_snprintf(tempstring, PAGE_ROW_TEXT, "Ch%d", static_cast<int>(value + 1));
        return tempstring;
    }
    // In Stick mode the same byte holds an input number, so the negative mark for unmapped is read
    // as source 0.
    unsigned src = entry > 0 ? static_cast<unsigned>(entry) : 0;
    if (direction != 0) {
        unsigned next = INPUT_SelectAbbrevSource(src, direction);
        // src is updated along with the entry, so the text below already names the new input.
        if (next != src)
            entry = static_cast<int8_t>(src = next);
    }
    char name[INPUT_NAME_SIZE];
    INPUT_SourceNameAbbrevSwitch(name, src);
    strlcpy(tempstring, name, PAGE_ROW_TEXT);
    return tempstring;
}

void trainer_row(OwnRow *row, int y, unsigned index)
{
    // Own row 0 is the switch, so the map entries are shifted by one: the row labelled PPM1 edits
    // ppm_map[0].
    if (index == 0) {
        create_source_row(row, y, "Trainer Sw", &train_switch);
        return;
    }
    char label[8];
    tfp_snprintf(label, sizeof label, "PPM%d", static_cast<int>(index));
    own_row_label(row, y, label);
    GUI_CreateTextSelectPlate(&row->value, layout.value_x, y, layout.value_w, 1, &Display.textsel, nullptr,
                              map_cb, GUI_IntToData(index - 1));
}

// --- Video

void video_enable_changed()
{
    // Passes on the switch's present state, so choosing or inverting it turns the video on or off
    // at once.
    VIDEO_Enable(MIXER_SourceAsBoolean(Model.videosrc));
}
constexpr SourceBinding video_switch = {&Model.videosrc, video_enable_changed};

void video_channel_changed(void *, int32_t value)
{
    VIDEO_SetChannel(value);
}
void video_contrast_changed(void *, int32_t value)
{
    VIDEO_Contrast(value);
}
void video_brightness_changed(void *, int32_t value)
{
    VIDEO_Brightness(value);
}

// Each row has a hook that gives the video hardware the new value straight away.
constexpr PageRow video_rows[] = {
    {.label = "Video Channel",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_U8, videoch),
     .min = 0,
     .max = 7,
     .changed = video_channel_changed},
    {.label = "Contrast",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_S8, video_contrast),
     .min = -10,
     .max = 10,
     .changed = video_contrast_changed},
    {.label = "Brightness",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_S8, video_brightness),
     .min = -10,
     .max = 10,
     .changed = video_brightness_changed},
};

void video_row(OwnRow *row, int y, unsigned)
{
    // The index is not needed, as the page has this one row of its own.
    create_source_row(row, y, "Video Enable", &video_switch);
}

void show_video(const char *title, bool modal)
{
    // The last argument puts the enable row above the table's rows.
    show_sub_page(title, {video_rows, std::size(video_rows), 1, video_row, true}, modal);
}

}  // namespace

void MODELPAGE_Config()
{
    if (Model.type == MODELTYPE_HELI)
        show_sub_page("Helicopter", {swash_rows, std::size(swash_rows), 0, nullptr}, true);
    else
        show_sub_page(Model.type == MODELTYPE_PLANE ? "Airplane" : "Multirotor", {nullptr, 0, 0, nullptr},
                      true);
}

void MODELPROTO_Config()
{
    unsigned count = PROTOCOL_NumOptions(PROTOCOL_GetOptions());
    // Options beyond the model's storage are left out, since option_cb() keeps each value in
    // proto_opts at the option's index.
    if (count > NUM_PROTO_OPTS)
        count = NUM_PROTO_OPTS;
    show_sub_page(PROTOCOL_GetName(Model.protocol), {nullptr, 0, static_cast<uint8_t>(count), option_row},
                  true);
}

void MODELTRAIN_Config()
{
    unsigned mode = ppm_mode();
    // Extend mode uses the table alone, including the channel count, and shows no trainer switch
    // or map.
    if (mode == PPM_IN_EXTEND) {
        show_sub_page("PPMIn Cfg (Extend)", {trainer_rows, std::size(trainer_rows), 0, nullptr}, true);
        return;
    }
    // Centre and delta, then the switch and the eight map entries.
    show_sub_page(mode == PPM_IN_STICK ? "Trainer Cfg (Stick)" : "Trainer Cfg (Channel)",
                  {trainer_rows, 2, 1 + NUM_PPM_INPUTS, trainer_row}, true);
}

void MODELVIDEO_Config()
{
    show_video("Video", true);
}

void PAGE_VideoSetupInit(int8_t)
{
    // The same rows as MODELVIDEO_Config(), but not modal, so Exit leads to the menu instead of
    // the model page.
    show_video(PAGE_GetName(PAGEID_VIDEOCFG), false);
}
