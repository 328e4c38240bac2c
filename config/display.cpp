/*
 * Fills the global Display record, which holds the look of the GUI, from the theme file.
 * CONFIG_ReadDisplay clears the record, sets a few defaults and starts the ini parser with
 * display_handler as its callback. The handler picks a widget by section name, then either
 * converts the value itself or looks the key up in that widget's field table. Values go straight
 * into Display, so a setting the file leaves out keeps its default or zero, and where a setting is
 * repeated the later one wins.
 */
#include "config/display.h"

#include <cstring>

#include "config/fields.h"
#include "config/ini.h"
#include "display/lcd.h"

DisplayRecord Display;

namespace {

constexpr const char DISPLAY_FILE[] = "media/config.ini";
// Before the theme is read the default style asks for a font id above the
// normal font's, which selects the big font.
constexpr uint8_t UNTHEMED_FONT = 7;
constexpr uint16_t WHITE = 0xFFFF;

// The pointer to member lets one constant table name styles inside Display, without a switch over
// the style names.
struct StyleName {
    const char *name;
    LabelDesc DisplayRecord::*style;
};
// Needs exactly NUM_LABEL_STYLES rows: an extra row does not compile, but a lacking one would
// leave a null name that read_style passes to the string compare.
constexpr StyleName style_names[NUM_LABEL_STYLES] = {
    {"default", &DisplayRecord::Default},
    {"modelname", &DisplayRecord::modelname},
    {"title", &DisplayRecord::title},
    {"bigbox", &DisplayRecord::bigbox},
    {"smallbox", &DisplayRecord::smallbox},
    {"battery", &DisplayRecord::battery},
    {"batt_alarm", &DisplayRecord::batt_alarm},
    {"tiny", &DisplayRecord::tiny},
    {"micro", &DisplayRecord::micro},
    {"bold", &DisplayRecord::bold},
    {"narrow", &DisplayRecord::narrow},
    {"small", &DisplayRecord::small},
    {"bigboxneg", &DisplayRecord::bigboxneg},
    {"smallboxneg", &DisplayRecord::smallboxneg},
    {"dialogtitle", &DisplayRecord::dialogtitle},
    {"dialogbody", &DisplayRecord::dialogbody},
    {"normalbox", &DisplayRecord::normalbox},
    {"normalboxneg", &DisplayRecord::normalboxneg},
    {"section", &DisplayRecord::section},
    {"textsel", &DisplayRecord::textsel},
    {"button", &DisplayRecord::button},
};

// In LabelStyle order.
constexpr const char *box_types[] = {"none",      "center",    "fill",    "outline",
                                     "underline", "squarebox", "inverted"};

// The colours and metrics of each widget record (config/fields.h).
#define COLOUR(Record, key, member) CONFIG_FIELD(Record, FIELD_COLOUR, member, key, 0)

// The key bg_color is stored in fill_color; the other two keys match their members. The font and
// box_type keys are not colours, so read_style handles them first.
constexpr FieldDesc label_colours[] = {
    COLOUR(LabelDesc, "font_color", font_color),
    COLOUR(LabelDesc, "bg_color", fill_color),
    COLOUR(LabelDesc, "outline_color", outline_color),
};
constexpr FieldDesc keyboard_colours[] = {
    COLOUR(DisplayKeyboard, "bg_color", bg_color), COLOUR(DisplayKeyboard, "fg_key1", fg_key1),
    COLOUR(DisplayKeyboard, "bg_key1", bg_key1),   COLOUR(DisplayKeyboard, "fg_key2", fg_key2),
    COLOUR(DisplayKeyboard, "bg_key2", bg_key2),   COLOUR(DisplayKeyboard, "fg_key3", fg_key3),
    COLOUR(DisplayKeyboard, "bg_key3", bg_key3),
};
constexpr FieldDesc listbox_colours[] = {
    COLOUR(DisplayListbox, "bg_color", bg_color),
    COLOUR(DisplayListbox, "fg_color", fg_color),
    COLOUR(DisplayListbox, "bg_select", bg_select),
    COLOUR(DisplayListbox, "fg_select", fg_select),
};
constexpr FieldDesc scrollbar_colours[] = {
    COLOUR(DisplayScrollbar, "bg_color", bg_color),
    COLOUR(DisplayScrollbar, "fg_color", fg_color),
};
constexpr FieldDesc xygraph_colours[] = {
    COLOUR(DisplayXYGraph, "bg_color", bg_color),
    COLOUR(DisplayXYGraph, "fg_color", fg_color),
    COLOUR(DisplayXYGraph, "grid_color", grid_color),
    COLOUR(DisplayXYGraph, "axis_color", axis_color),
    COLOUR(DisplayXYGraph, "point_color", point_color),
    COLOUR(DisplayXYGraph, "outline_color", outline_color),
};
// Serves both the bargraph and the trim section. The short key fg_color is not listed because
// read_bar spreads it over three members.
constexpr FieldDesc bargraph_colours[] = {
    COLOUR(DisplayBargraph, "bg_color", bg_color),
    COLOUR(DisplayBargraph, "fg_color_pos", fg_color_pos),
    COLOUR(DisplayBargraph, "fg_color_neg", fg_color_neg),
    COLOUR(DisplayBargraph, "fg_color_zero", fg_color_zero),
    COLOUR(DisplayBargraph, "outline_color", outline_color),
};
#undef COLOUR
// Numbers held to 0..255.
constexpr FieldDesc metric_keys[] = {
    CONFIG_FIELD(DisplayMetrics, FIELD_U8_HELD, header_height, "header_height", 0),
    CONFIG_FIELD(DisplayMetrics, FIELD_U8_HELD, header_widget_height, "header_widget_height", 0),
    CONFIG_FIELD(DisplayMetrics, FIELD_U8_HELD, line_height, "line_height", 0),
    CONFIG_FIELD(DisplayMetrics, FIELD_U8_HELD, line_space, "line_space", 0),
};
// The two settings of the select section.
constexpr FieldDesc select_keys[] = {
    CONFIG_FIELD(DisplayRecord, FIELD_U8_HELD, select_width, "width", 0),
    CONFIG_FIELD(DisplayRecord, FIELD_COLOUR, select_color, "color", 0),
};

long long parse_number(const char *value)
{
    return ini_number(value, 10);
}

// Any nonzero number sets the bit and zero clears it. The other bits stay as they are, since
// several sections share this one flags word.
void set_flag(uint32_t bit, const char *value)
{
    if (parse_number(value))
        Display.flags |= bit;
    else
        Display.flags &= ~bit;
}

// Sets the colour named by `key` if it is one of `keys`; other keys are
// ignored.
template <typename Record, size_t N>
bool set_colour(Record &record, const FieldDesc (&keys)[N], const char *key, const char *value)
{
    // FieldDesc does not carry the record type, so the compiler cannot catch a table paired with
    // the wrong record; each caller has to match them.
    return CONFIG_ReadKey(keys, &record, key, value);
}

// Returns 0 only when the style name is unknown. An unknown key or box type still returns 1 and
// changes nothing.
int read_style(const char *name, const char *key, const char *value)
{
    const StyleName *style = nullptr;
    for (const StyleName &s : style_names) {
        if (mapstrcasecmp(name, s.name) == 0)
            style = &s;
    }
    if (!style)
        return 0;
    LabelDesc &desc = Display.*(style->style);
    if (mapstrcasecmp(key, "font") == 0) {
        desc.font = FONT_GetFromString(value);
    } else if (mapstrcasecmp(key, "box_type") == 0) {
        // The position in box_types is the stored value, so "fill" gives 2; reordering that list
        // would change what themes mean. A negative result leaves the style as it was.
        int style = CONFIG_FindName(box_types, value);
        if (style >= 0)
            desc.style = static_cast<uint32_t>(style);
    } else {
        set_colour(desc, label_colours, key, value);
    }
    return 1;
}

void read_general(const char *key, const char *value)
{
    if (mapstrcasecmp(key, "bat_icon") == 0) {
        // The battery icon is a bit in the flags and not a metric, so it cannot go through the
        // table.
        set_flag(SHOW_BAT_ICON, value);
    } else {
        CONFIG_ReadKey(metric_keys, &Display.metrics, key, value);
    }
}

void read_bar(DisplayBargraph &bar, uint32_t transparent_flag, const char *key, const char *value)
{
    if (mapstrcasecmp(key, "transparent") == 0) {
        set_flag(transparent_flag, value);
    } else if (mapstrcasecmp(key, "fg_color") == 0) {
        // Sets all three parts at once, so key order in the theme matters: fg_color_neg after
        // fg_color overrides its part, while one before it is overwritten.
        for (const char *part : {"fg_color_pos", "fg_color_neg", "fg_color_zero"})
            set_colour(bar, bargraph_colours, part, value);
    } else {
        set_colour(bar, bargraph_colours, key, value);
    }
}

// "font" + one separator + a style name: only an unknown style name is an
// error; every other section and key is accepted, known or not.
int display_handler(void *, const char *section, const char *key, const char *value)
{
    // Length 6 is "font", the separator and at least one letter. For "font-title", section + 5
    // points at "title"; the separator itself is not checked. A bare "font" falls through and is
    // accepted without effect.
    if (CONFIG_HasPrefix(section, "font") && strlen(section) >= 6)
        return read_style(section + 5, key, value);
    // From here to scrollbar only the start of the section name has to match, while xygraph,
    // bargraph and trim need the whole name.
    if (CONFIG_HasPrefix(section, "general")) {
        read_general(key, value);
    } else if (CONFIG_HasPrefix(section, "select")) {
        // These two settings sit directly in DisplayRecord, so the whole record is passed and not
        // a widget's part of it.
        CONFIG_ReadKey(select_keys, &Display, key, value);
    } else if (CONFIG_HasPrefix(section, "keyboard")) {
        // A font is given by name and has to be turned into an id, which the colour table cannot
        // do.
        if (mapstrcasecmp(key, "font") == 0)
            Display.keyboard.font = FONT_GetFromString(value);
        else
            set_colour(Display.keyboard, keyboard_colours, key, value);
    } else if (CONFIG_HasPrefix(section, "listbox")) {
        if (mapstrcasecmp(key, "font") == 0)
            Display.listbox.font = FONT_GetFromString(value);
        else
            set_colour(Display.listbox, listbox_colours, key, value);
    } else if (CONFIG_HasPrefix(section, "scrollbar")) {
        set_colour(Display.scrollbar, scrollbar_colours, key, value);
    } else if (mapstrcasecmp(section, "xygraph") == 0) {
        set_colour(Display.xygraph, xygraph_colours, key, value);
    } else if (mapstrcasecmp(section, "bargraph") == 0) {
        read_bar(Display.bargraph, BAR_TRANSPARENT, key, value);
    } else if (mapstrcasecmp(section, "trim") == 0) {
        read_bar(Display.trim, TRIM_TRANSPARENT, key, value);
    }
    return 1;
}

}  // namespace

void CONFIG_ReadDisplay()
{
    // Clearing first keeps values of an earlier theme from surviving a second read. It has to come
    // before the defaults below, and those before the parse, so that the file has the last word.
    // Only the default style gets a font and colour here; the other styles stay zero until their
    // own sections are read.
    memset(&Display, 0, sizeof(Display));
    Display.Default.font = UNTHEMED_FONT;
    Display.Default.font_color = WHITE;
    CONFIG_IniParse(DISPLAY_FILE, display_handler, nullptr);
}
