// The model setup page: a list of eleven rows over the current model, most
// of them a row table (pages/page_rows.h); the protocol row with its bind
// button is the page's own.
#include "pages/model_page.h"

#include <cstring>

#include "config/display.h"
#include "config/model.h"
#include "config/model_file.h"
#include "display/lcd.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "engine/mixer_standard.h"
#include "engine/model_load.h"
#include "engine/remap_channels.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"
#include "protocol/registry.h"

// The page edits the global Model in place: PAGE_ModelInit clears the page's record, and build()
// creates a scrollable whose callbacks turn row numbers into objects, from the table `rows` or by
// hand for the protocol. Row callbacks read and write Model, and where one value affects another
// row they redraw that row too. Whatever opens the keyboard, the file chooser or a sub-page must
// call leave_list() first, while the list's objects still exist. The keyboard comes back through
// keyboard_done() and build(), which keep the record; the chooser comes back through
// PAGE_ModelInit, which starts it afresh.
static_assert(PAGE_IsStorableRecord<ModelPageObjs>() && PAGE_IsStorableRecord<ModelPageMem>());

namespace {

// These values index `rows`, so both must keep the same order. The assertion after the table
// compares only the counts and would not notice two swapped entries.
enum ModelRow : uint8_t {
    ROW_FILE,
    ROW_NAME,
    ROW_ICON,
    ROW_TYPE,
    ROW_TXPOWER,
    ROW_PPMIN,
    ROW_VIDEO,
    ROW_PROTOCOL,
    ROW_FIXED_ID,
    ROW_CHANNELS,
    ROW_MIXER,
    ROW_COUNT,
};
static_assert(ROW_COUNT == MODEL_SHOWN_ROWS, "every row is in view at once");

// The first three values are passed on unchanged as the chooser's mode, which is why they are tied
// to its constants below. FILE_RESET is no chooser mode and has to be handled before that call.
enum FileChoice : uint8_t { FILE_LOAD, FILE_COPY, FILE_TEMPLATE, FILE_RESET };
constexpr const char *file_names[] = {"Load...", "Copy To...", "Template..", "Reset"};
static_assert(unsigned{FILE_LOAD} == LOADSAVE_LOAD && unsigned{FILE_COPY} == LOADSAVE_COPY &&
              unsigned{FILE_TEMPLATE} == LOADSAVE_TEMPLATE);
constexpr const char *type_names[] = {"Heli", "Plane", "Multi"};
constexpr const char *ppm_names[] = {"None", "Channel", "Stick", "Extend"};
static_assert(std::size(type_names) == MODELTYPE_MULTI + 1 && std::size(ppm_names) == PPM_IN_EXTEND + 1);

enum KeyboardFor : uint8_t { KEYBOARD_FOR_NAME, KEYBOARD_FOR_ID };
constexpr int32_t NAME_MAX_KEYS = 20;     // the keyboard's limit on a name
constexpr int32_t FIXED_ID_MAX = 999999;  // the keyboard's limit on a fixed id

// Label columns 0..12, selectors 14..22, buttons 14..23.
constexpr PageRowLayout layout = {0, 13, 14, 9, 10};
constexpr int PROTOCOL_X = 1, PROTOCOL_W = 11;

// Kept between visits.
uint16_t &current_selected = PAGE_KeptPosition(PAGEID_MODEL);
// The keyboard is given this variable's address and keyboard_done() reads it after open_keyboard()
// has returned, so it cannot be a local.
int32_t callback_result;
// While the list is on the screen (not the keyboard, a sub-page or the
// file chooser, which take the same storage).
bool list_shown;

ModelPageObjs &objs = PAGE_Objs<ModelPageObjs>();
ModelPageMem &mem = PAGE_Mem<ModelPageMem>();

// Remembers the list's position before the screen goes to something else.
void leave_list()
{
    // The flag makes a second call harmless: once the list has been left, the position is not
    // worked out again from objects that are gone.
    if (list_shown)
        current_selected =
            static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&objs.page.list.header, GUI_GetSelected()));
    list_shown = false;
}

// Declared ahead because the row callbacks need build() and shown_row(), while those two need the
// `rows` table, which in turn names the callbacks.
void build();

PageRowObjs *shown_row(unsigned row);

void redraw_row(unsigned row)
{
    // A row without objects on the screen gives null, and then there is nothing to redraw.
    if (PageRowObjs *r = shown_row(row))
        PAGE_RowRefresh(r);
}

// --- the protocol's figures; a protocol whose chip is not fitted is not
// loaded, and then the registry's table answers for it.

bool protocol_loaded()
{
    return Model.protocol != PROTOCOL_NONE && PROTOCOL_LoadedId() == Model.protocol;
}

int table_channels(ProtoCmds cmd)
{
    intptr_t n = PROTOCOL_TableAnswer(Model.protocol, cmd);
    // An answer outside 1..NUM_OUT_CHANNELS, such as 0, becomes NUM_OUT_CHANNELS, so callers get a
    // usable channel count in every case.
    return n >= 1 && n <= NUM_OUT_CHANNELS ? static_cast<int>(n) : NUM_OUT_CHANNELS;
}

int max_channels()
{
    // The table is asked only for a protocol that is selected but not loaded; None is answered by
    // the same call as a loaded protocol.
    if (Model.protocol == PROTOCOL_NONE || protocol_loaded())
        return PROTOCOL_NumChannels();
    return table_channels(PROTO_CMD_NUM_CHANNELS);
}

int default_channels()
{
    if (Model.protocol == PROTOCOL_NONE || protocol_loaded())
        return PROTOCOL_DefaultNumChannels();
    return table_channels(PROTO_CMD_DEFAULT_CHANNELS);
}

// --- File

int32_t file_get(const void *)
{
    // The choice lives in the page's record and not in Model, so it falls back to "Load..." when
    // PAGE_ModelInit clears the record, but survives a plain build().
    return mem.file_choice;
}
void file_set(void *, int32_t value)
{
    mem.file_choice = static_cast<uint8_t>(value);
}
const char *file_text(char *, int32_t value)
{
    return value >= 0 && value < static_cast<int32_t>(std::size(file_names)) ? file_names[value] : "";
}
void file_pressed(GuiObj *, void *)
{
    if (mem.file_choice != FILE_RESET) {
        // The position must be saved before the chooser removes the objects. The chooser later
        // calls PAGE_ModelInit, which rebuilds this page.
        leave_list();
        MODELPage_ShowLoadSave(mem.file_choice, PAGE_ModelInit);
        return;
    }
    // A failed save keeps the reset model as changed; the main loop tells it.
    CONFIG_ResetModel();
    CONFIG_SaveModelIfNeeded();
    build();
    GUI_RedrawAllObjects();
}

// --- Model name and fixed id, through the keyboard

void keyboard_done(GuiObj *, int32_t *result)
{
    PAGE_SetModal(0);
    // Only a positive result takes over the text; otherwise Model stays as it was and just the
    // list is rebuilt.
    if (*result > 0) {
        if (mem.keyboard_for == KEYBOARD_FOR_NAME) {
            // The keyboard edits at most 20 characters of a longer name from
            // a file: left as it came, the name keeps its whole length.
            size_t kept = strnlen(Model.name, NAME_MAX_KEYS);
            // With a 21-character name, kept is 20: if the text still holds those 20 characters,
            // both tests are false and the 21st character is not lost. Any difference replaces the
            // whole name.
            bool edited = strlen(mem.text) != kept || strncmp(Model.name, mem.text, kept) != 0;
            if (edited) {
                // Clearing the whole field first leaves no tail of a longer old name behind the
                // new terminator.
                memset(Model.name, 0, sizeof Model.name);
                strlcpy(Model.name, mem.text, sizeof Model.name);
                CONFIG_SaveModelIfNeeded();
            }
        } else {
            // Empty text converts to 0, which fixed_id_text() shows as "None", so deleting the
            // digits removes the fixed id.
            Model.fixed_id = static_cast<uint32_t>(strtoul(mem.text, nullptr, 10));
        }
    }
    build();
}

void open_keyboard(KeyboardFor what, uint32_t layout_id, int32_t max)
{
    // Callers fill mem.text beforehand, as the keyboard starts from it and keyboard_done() reads
    // it back. The position has to be taken before the objects are removed, because it is derived
    // from the selected one.
    leave_list();
    mem.keyboard_for = what;
    PAGE_RemoveAllObjects();
    PAGE_SetModal(1);
    callback_result = 1;
    GUI_CreateKeyboard(&objs.keyboard, layout_id, mem.text, max, keyboard_done, &callback_result);
}

// The name cut from its end, ending in "..", until it fits a button of
// the page (one cell goes to the selection marker).
const char *name_text(char *buffer, int32_t)
{
    // With button_w at 10 this is 9: a 9-character name is shown whole, while "Helicopter1" keeps
    // its first 7 characters and becomes "Helicop..".
    constexpr size_t fits = layout.button_w - 1;
    static_assert(fits + 1 <= PAGE_ROW_TEXT);
    // The length is bounded by the field, so a name that fills it without a terminator is not read
    // past its end.
    size_t len = strnlen(Model.name, sizeof Model.name);
    if (len <= fits) {
        memcpy(buffer, Model.name, len);
        buffer[len] = 0;
    } else {
        memcpy(buffer, Model.name, fits - 2);
        strcpy(buffer + fits - 2, "..");
    }
    return buffer;
}
void name_pressed(GuiObj *, void *)
{
    // The copy below brings only the characters; the cleared buffer supplies the terminator.
    memset(mem.text, 0, sizeof mem.text);
    memcpy(mem.text, Model.name, strnlen(Model.name, NAME_MAX_KEYS));
    open_keyboard(KEYBOARD_FOR_NAME, KEYBOARD_ALPHA, NAME_MAX_KEYS);
}

const char *fixed_id_text(char *buffer, int32_t)
{
    if (!Model.fixed_id)
        return "None";
    tfp_snprintf(buffer, PAGE_ROW_TEXT, "%u", static_cast<unsigned>(Model.fixed_id));
    return buffer;
}
void fixed_id_pressed(GuiObj *, void *)
{
    // The largest id, 4294967295, has 10 digits, and the terminator makes 11.
    static_assert(sizeof mem.text >= 11, "room for any 32-bit id");
    // Without a fixed id the keyboard starts from the protocol's current id, so that one can be
    // accepted or altered. If that is 0 too, it starts empty.
    uint32_t id = Model.fixed_id ? Model.fixed_id : PROTOCOL_CurrentID();
    if (id)
        tfp_snprintf(mem.text, sizeof mem.text, "%u", static_cast<unsigned>(id));
    else
        mem.text[0] = 0;
    open_keyboard(KEYBOARD_FOR_ID, KEYBOARD_NUMBERS, FIXED_ID_MAX);
}

// --- Icon

const char *icon_text(char *buffer, int32_t)
{
    if (!Model.icon[0])
        return "Default";
    const char *file = Model.icon;
    // The size less one leaves out the terminator, so only the prefix is compared. An icon path
    // outside the directory is kept with its own directory part.
    if (strncmp(file, MODEL_ICON_DIR, sizeof MODEL_ICON_DIR - 1) == 0)
        file += sizeof MODEL_ICON_DIR - 1;
    // The text ends at the first dot, so heli.bmp shows as "heli". A name without a dot is taken
    // whole, then cut to the buffer.
    size_t n = strcspn(file, ".");
    if (n >= PAGE_ROW_TEXT)
        n = PAGE_ROW_TEXT - 1;
    memcpy(buffer, file, n);
    buffer[n] = 0;
    return buffer;
}
void icon_pressed(GuiObj *, void *)
{
    leave_list();
    MODELPage_ShowLoadSave(LOADSAVE_ICON, PAGE_ModelInit);
}

// --- Model type

const char *type_text(char *, int32_t value)
{
    return value >= 0 && value < static_cast<int32_t>(std::size(type_names)) ? type_names[value] : "";
}
bool is_heli(const void *)
{
    return Model.type == MODELTYPE_HELI;
}
void type_changed(void *, int32_t value)
{
    // Only a helicopter may use the standard mixer, the same rule mixer_bounds() applies. Both
    // rows are redrawn because the mixer's range and the type row's press depend on the type.
    if (value != MODELTYPE_HELI)
        Model.mixer_mode = MIXER_ADVANCED;
    redraw_row(ROW_MIXER);
    redraw_row(ROW_TYPE);
}
void sub_page_pressed(void (*sub_page)())
{
    leave_list();
    sub_page();
}
void type_pressed(GuiObj *, void *)
{
    if (Model.type == MODELTYPE_HELI)
        sub_page_pressed(MODELPAGE_Config);
}

// --- Tx power

bool has_power_amp(const void *)
{
    return PROTOCOL_HasPowerAmp(Model.protocol);
}
const char *power_text(char *, int32_t value)
{
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        return "Default";
    return value >= 0 && value < NUM_TX_POWERS ? RADIO_TX_POWER_VAL[value] : "";
}
void power_changed(void *, int32_t value)
{
    // Remembers the power the user picked, apart from Model.tx_power, which a protocol without a
    // power amplifier overwrites.
    mem.last_power = static_cast<uint32_t>(value);
}

// --- PPM In

int32_t ppm_get(const void *)
{
    return Model.num_ppmin >> PPMIN_MODE_SHIFT;
}
void ppm_set(void *, int32_t mode)
{
    unsigned old = Model.num_ppmin >> PPMIN_MODE_SHIFT;
    // One byte holds the mode in its upper bits and a count in the lower ones; the mask keeps the
    // count while the mode is replaced.
    Model.num_ppmin = static_cast<uint8_t>((Model.num_ppmin & PPMIN_COUNT_MASK) | mode << PPMIN_MODE_SHIFT);
    // Input starts or stops only when the mode leaves or reaches None. A change between Channel,
    // Stick and Extend leaves it running.
    if (old == PPM_IN_NONE && mode != PPM_IN_NONE)
        PPMin_Start();
    else if (old != PPM_IN_NONE && mode == PPM_IN_NONE)
        PPMin_Stop();
    // Entries that the loops below do not reach stay at -1. None and Extend leave the map as it
    // was.
    if (mode == PPM_IN_CHANNEL || mode == PPM_IN_STICK) {
        for (int8_t &m : Model.ppm_map)
            m = -1;
    }
    if (mode == PPM_IN_CHANNEL) {
        // Stops at the smaller of the two limits: with 4 channels, and at least as many inputs,
        // entries 0..3 get 0..3. Stick mode instead gives entries 0..3 the values 1..4.
        for (unsigned i = 0; i < NUM_PPM_INPUTS && i < Model.num_channels; i++)
            Model.ppm_map[i] = static_cast<int8_t>(i);
    } else if (mode == PPM_IN_STICK) {
        // The four sticks, in input order (file keys map1..map4).
        for (unsigned i = 0; i < 4; i++)
            Model.ppm_map[i] = static_cast<int8_t>(i + 1);
    }
}
const char *ppm_text(char *, int32_t value)
{
    return value >= 0 && value < static_cast<int32_t>(std::size(ppm_names)) ? ppm_names[value] : "";
}
bool ppm_on(const void *)
{
    return Model.num_ppmin >> PPMIN_MODE_SHIFT;
}
void ppm_changed(void *, int32_t)
{
    // The row's own press depends on the mode, so it is redrawn when the mode changes.
    redraw_row(ROW_PPMIN);
}
void ppm_pressed(GuiObj *, void *)
{
    if (ppm_on(nullptr))
        sub_page_pressed(MODELTRAIN_Config);
}

void video_pressed(GuiObj *, void *)
{
    sub_page_pressed(MODELVIDEO_Config);
}

// --- # Channels and Mixer GUI

void channel_bounds(const void *, int32_t *min, int32_t *max)
{
    *min = 1;
    *max = max_channels();
}

const char *mixer_text(char *, int32_t value)
{
    return STDMIXER_ModeName(value == MIXER_STANDARD);
}
// For types other than the helicopter both bounds are equal, which leaves the selector a single
// value.
void mixer_bounds(const void *, int32_t *min, int32_t *max)
{
    *min = MIXER_ADVANCED;
    *max = Model.type == MODELTYPE_HELI ? MIXER_STANDARD : MIXER_ADVANCED;
}
int32_t mixer_get(const void *)
{
    return Model.mixer_mode == MIXER_STANDARD ? MIXER_STANDARD : MIXER_ADVANCED;
}
void mixer_set(void *, int32_t mode)
{
    if (mode != MIXER_STANDARD) {
        Model.mixer_mode = MIXER_ADVANCED;
        return;
    }
    // The model is checked before anything is changed, so a refused switch leaves mixer_mode and
    // the channel order alone. The dialog gets the row's object, or null if the row is not shown.
    if (!STDMIXER_ValidateTraditionModel()) {
        PageRowObjs *r = shown_row(ROW_MIXER);
        PAGE_ShowInvalidStandardMixerDialog(r ? PAGE_RowObj(r) : nullptr);
        return;
    }
    Model.mixer_mode = MIXER_STANDARD;
    STDMIXER_SetChannelOrderByProtocol();
    STDMIXER_SaveSwitches();
}

// Rows with a `field` are read and written at that place in Model; the others go through get and
// set, or only show a text and react to a press. The empty protocol entry keeps the later indices
// in step with ModelRow.
constexpr PageRow rows[] = {
    {.label = "File",
     .min = FILE_LOAD,
     .max = FILE_RESET,
     .text = file_text,
     .get = file_get,
     .set = file_set,
     .press = file_pressed},
    {.label = "Model name", .button = "", .text = name_text, .press = name_pressed},
    {.label = "Icon", .button = "", .text = icon_text, .press = icon_pressed},
    {.label = "Model type",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_U32, type),
     .min = MODELTYPE_HELI,
     .max = MODELTYPE_MULTI,
     .text = type_text,
     .changed = type_changed,
     .press = type_pressed,
     .pressable = is_heli},
    {.label = "Tx power",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_U32, tx_power),
     .min = 0,
     .max = NUM_TX_POWERS - 1,
     .text = power_text,
     .enabled = has_power_amp,
     .changed = power_changed},
    {.label = "PPM In",
     .min = PPM_IN_NONE,
     .max = PPM_IN_EXTEND,
     .text = ppm_text,
     .get = ppm_get,
     .set = ppm_set,
     .changed = ppm_changed,
     .press = ppm_pressed,
     .pressable = ppm_on},
    {.label = "Video", .button = "Setup", .press = video_pressed},
    {.label = ""},  // the protocol row: built by the page itself
    {.label = "Fixed ID", .button = "", .text = fixed_id_text, .press = fixed_id_pressed},
    {.label = "# Channels",
     .field = PAGE_ROW_FIELD(ModelRecord, FIELD_U8, num_channels),
     .min = 1,
     .max = NUM_OUT_CHANNELS,
     .bounds = channel_bounds},
    {.label = "Mixer GUI",
     .min = MIXER_ADVANCED,
     .max = MIXER_STANDARD,
     .text = mixer_text,
     .get = mixer_get,
     .set = mixer_set,
     .bounds = mixer_bounds},
};
static_assert(std::size(rows) == ROW_COUNT);

// --- the protocol row

const char *protocol_text(GuiObj *, int8_t direction, void *)
{
    // A protocol number outside the known range is shown as None, and stepping starts from there;
    // Model itself changes only when the selector moves.
    unsigned id = Model.protocol < PROTOCOL_COUNT ? Model.protocol : unsigned{PROTOCOL_NONE};
    // The selector's text callback also does the stepping: direction 0 only asks for the text, any
    // other value may switch the protocol first.
    if (direction != 0) {
        bool changed = false;
        int32_t next = GUI_TextSelectHelper(static_cast<int32_t>(id), PROTOCOL_NONE, PROTOCOL_COUNT - 1,
                                            direction, 1, 1, &changed);
        if (changed) {
            // The order matters: the old protocol stops before the new one
            // is loaded, and the channels move from the old order.
            const uint8_t *old_order = PROTOCOL_ChannelOrder();
            PROTOCOL_DeInit();
            Model.protocol = static_cast<uint32_t>(next);
            PROTOCOL_Load();
            // The old count may not suit the new protocol, so its default replaces it; this works
            // from the table too if the protocol could not be loaded.
            Model.num_channels = static_cast<uint8_t>(default_channels());
            // If the user picked the third power, a protocol without an amplifier sets
            // TX_POWER_150MW here but leaves last_power alone, so the next protocol with an
            // amplifier gets the third power back.
            Model.tx_power = PROTOCOL_HasPowerAmp(Model.protocol) ? mem.last_power : uint32_t{TX_POWER_150MW};
            // The options were set for the old protocol and would have another meaning under the
            // new one.
            memset(Model.proto_opts, 0, sizeof Model.proto_opts);
            redraw_row(ROW_CHANNELS);
            redraw_row(ROW_TXPOWER);
            if (Model.mixer_mode == MIXER_STANDARD)
                STDMIXER_SetChannelOrderByProtocol();
            else
                RemapChannelsForProtocol(old_order);
            // Both the press and the bind button's text depend on the protocol just loaded, so
            // they are brought up to date here.
            GUI_TextSelectEnablePress(&objs.page.protocol.header, PROTOCOL_GetOptions() != nullptr);
            GUI_Redraw(&objs.page.bind);
            id = Model.protocol;
        }
    }
    if (id == PROTOCOL_NONE)
        return "None";
    // A star marks a protocol whose module is absent. The text is built in the shared tempstring
    // and lasts only until that is next written.
    if (!PROTOCOL_HasModule(id)) {
        tfp_snprintf(tempstring, PAGE_ROW_TEXT, "*%s", PROTOCOL_GetName(id));
        return tempstring;
    }
    return PROTOCOL_GetName(id);
}

void protocol_pressed(GuiObj *, void *)
{
    if (PROTOCOL_GetOptions())
        sub_page_pressed(MODELPROTO_Config);
}

const char *bind_text(GuiObj *, const void *)
{
    return PROTOCOL_AutoBindEnabled() ? "Re-Init" : "Bind";
}

void bind_pressed(GuiObj *, const void *)
{
    // This is the same test as in bind_text(), so the action matches the label.
    if (PROTOCOL_AutoBindEnabled())
        PROTOCOL_Init(0);
    else
        PROTOCOL_Bind();
}

// --- the list

PageRowObjs *shown_row(unsigned row)
{
    // Rows are recognised by their address in the table. The protocol row is never found this way,
    // since row_cb() leaves its slot empty.
    for (PageRowObjs &r : objs.page.shown)
        if (r.row == &rows[row])
            return &r;
    return nullptr;
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (absrow < 0 || absrow >= ROW_COUNT || relrow < 0 || relrow >= static_cast<int>(MODEL_SHOWN_ROWS))
        return 0;
    if (absrow != ROW_PROTOCOL)
        return PAGE_CreateRow(&objs.page.shown[relrow], nullptr, layout, y, &rows[absrow], &Model);
    // Emptying the slot matters: getobj_cb() takes a slot without a row as the protocol row, and
    // an old entry here would hide the selector and the button.
    objs.page.shown[relrow] = PageRowObjs{};
    GUI_CreateTextSelectPlate(&objs.page.protocol, PROTOCOL_X, y, PROTOCOL_W, 1, &Display.textsel,
                              protocol_pressed, protocol_text, nullptr);
    GUI_TextSelectEnablePress(&objs.page.protocol.header, PROTOCOL_GetOptions() != nullptr);
    GUI_CreateButtonPlateText(&objs.page.bind, layout.value_x, y, layout.button_w, 1, &Display.Default,
                              bind_text, bind_pressed, nullptr);
    // Two objects can be selected in this row, the selector and the bind button; getobj_cb() gives
    // the first for column 0 and the second for any other.
    return 2;
}

GuiObj *getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= static_cast<int>(MODEL_SHOWN_ROWS))
        return nullptr;
    PageRowObjs &r = objs.page.shown[relrow];
    if (r.row)
        return PAGE_RowObj(&r);
    return col ? &objs.page.bind.header : &objs.page.protocol.header;
}

unsigned model_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 0;
    // Keys other than Exit are reported as not handled, as are all releases.
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    PAGE_ChangeByID(PAGEID_MENU, -1);
    return 1;
}

void build()
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_MODEL));
    PAGE_SetActionCB(model_keys);
    GUI_CreateScrollable(&objs.page.list, 0, 1, LCD_COLUMNS, MODEL_SHOWN_ROWS, 1, ROW_COUNT, row_cb,
                         getobj_cb, nullptr, nullptr);
    // The remembered position can be applied only once the scrollable exists. The flag is set
    // last, when leave_list() has a list to read from.
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&objs.page.list.header, current_selected));
    list_shown = true;
}

}  // namespace

void PAGE_ModelInit(int8_t)
{
    // Other screens use the same storage, so nothing in it can be relied on at this point.
    mem = ModelPageMem{};
    // A power outside the range is replaced, which keeps last_power a valid choice for a later
    // protocol change.
    mem.last_power = Model.tx_power < NUM_TX_POWERS ? Model.tx_power : uint32_t{TX_POWER_150MW};
    build();
}

void PAGE_ModelEvent() {}

void PAGE_ModelExit()
{
    // Does nothing if the list was already left for the keyboard, the chooser or a sub-page.
    leave_list();
}
