#include "config/display.h"

#include <strings.h>

#include <cstring>

#include "config/ini.h"
#include "display/lcd.h"

DisplayRecord Display;

namespace {

constexpr const char DISPLAY_FILE[] = "media/config.ini";
// Before the theme is read the default style asks for a font id above the
// normal font's, which selects the big font.
constexpr uint8_t UNTHEMED_FONT = 7;
constexpr uint16_t WHITE = 0xFFFF;

struct StyleName {
    const char *name;
    LabelDesc DisplayRecord::*style;
};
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

template <typename Record, typename Field>
struct FieldKey {
    const char *key;
    Field Record::*field;
};

template <typename Record>
using ColourKey = FieldKey<Record, uint16_t>;

constexpr ColourKey<LabelDesc> label_colours[] = {
    {"font_color", &LabelDesc::font_color},
    {"bg_color", &LabelDesc::fill_color},
    {"outline_color", &LabelDesc::outline_color},
};
constexpr ColourKey<DisplayKeyboard> keyboard_colours[] = {
    {"bg_color", &DisplayKeyboard::bg_color}, {"fg_key1", &DisplayKeyboard::fg_key1},
    {"bg_key1", &DisplayKeyboard::bg_key1},   {"fg_key2", &DisplayKeyboard::fg_key2},
    {"bg_key2", &DisplayKeyboard::bg_key2},   {"fg_key3", &DisplayKeyboard::fg_key3},
    {"bg_key3", &DisplayKeyboard::bg_key3},
};
constexpr ColourKey<DisplayListbox> listbox_colours[] = {
    {"bg_color", &DisplayListbox::bg_color},
    {"fg_color", &DisplayListbox::fg_color},
    {"bg_select", &DisplayListbox::bg_select},
    {"fg_select", &DisplayListbox::fg_select},
};
constexpr ColourKey<DisplayScrollbar> scrollbar_colours[] = {
    {"bg_color", &DisplayScrollbar::bg_color},
    {"fg_color", &DisplayScrollbar::fg_color},
};
constexpr ColourKey<DisplayXYGraph> xygraph_colours[] = {
    {"bg_color", &DisplayXYGraph::bg_color},       {"fg_color", &DisplayXYGraph::fg_color},
    {"grid_color", &DisplayXYGraph::grid_color},   {"axis_color", &DisplayXYGraph::axis_color},
    {"point_color", &DisplayXYGraph::point_color}, {"outline_color", &DisplayXYGraph::outline_color},
};
constexpr ColourKey<DisplayBargraph> bargraph_colours[] = {
    {"bg_color", &DisplayBargraph::bg_color},           {"fg_color_pos", &DisplayBargraph::fg_color_pos},
    {"fg_color_neg", &DisplayBargraph::fg_color_neg},   {"fg_color_zero", &DisplayBargraph::fg_color_zero},
    {"outline_color", &DisplayBargraph::outline_color},
};
constexpr FieldKey<DisplayMetrics, uint8_t> metric_keys[] = {
    {"header_height", &DisplayMetrics::header_height},
    {"header_widget_height", &DisplayMetrics::header_widget_height},
    {"line_height", &DisplayMetrics::line_height},
    {"line_space", &DisplayMetrics::line_space},
};

bool starts_with(const char *text, const char *prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// 0xRRGGBB, "0x" optional, into RGB565; text that is no hexadecimal
// number (such as "#FF0000") gives black.
uint16_t parse_colour(const char *value)
{
    auto rgb = static_cast<unsigned long long>(ini_number(value, 16));
    unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return static_cast<uint16_t>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
}

long long parse_number(const char *value)
{
    return ini_number(value, 10);
}

// A leading decimal number for an 8-bit field, held to its range rather
// than wrapped (300 would otherwise become 44).
uint8_t parse_u8(const char *value)
{
    long long n = parse_number(value);
    return static_cast<uint8_t>(n < 0 ? 0 : n > UINT8_MAX ? UINT8_MAX : n);
}

void set_flag(uint32_t bit, const char *value)
{
    if (parse_number(value))
        Display.flags |= bit;
    else
        Display.flags &= ~bit;
}

template <typename Record, typename Field, size_t N>
const FieldKey<Record, Field> *find_key(const FieldKey<Record, Field> (&keys)[N], const char *key)
{
    for (const auto &k : keys) {
        if (strcasecmp(key, k.key) == 0)
            return &k;
    }
    return nullptr;
}

// Sets the colour named by `key` if it is one of `keys`; other keys are
// ignored.
template <typename Record, size_t N>
bool set_colour(Record &record, const ColourKey<Record> (&keys)[N], const char *key, const char *value)
{
    const ColourKey<Record> *k = find_key(keys, key);
    if (k)
        record.*(k->field) = parse_colour(value);
    return k != nullptr;
}

int read_style(const char *name, const char *key, const char *value)
{
    const StyleName *style = nullptr;
    for (const StyleName &s : style_names) {
        if (strcasecmp(name, s.name) == 0)
            style = &s;
    }
    if (!style)
        return 0;
    LabelDesc &desc = Display.*(style->style);
    if (strcasecmp(key, "font") == 0) {
        desc.font = FONT_GetFromString(value);
    } else if (strcasecmp(key, "box_type") == 0) {
        for (uint32_t i = 0; i < sizeof(box_types) / sizeof(box_types[0]); i++) {
            if (strcasecmp(value, box_types[i]) == 0)
                desc.style = i;
        }
    } else {
        set_colour(desc, label_colours, key, value);
    }
    return 1;
}

void read_general(const char *key, const char *value)
{
    if (strcasecmp(key, "bat_icon") == 0) {
        set_flag(SHOW_BAT_ICON, value);
    } else if (const auto *k = find_key(metric_keys, key)) {
        Display.metrics.*(k->field) = parse_u8(value);
    }
}

void read_bar(DisplayBargraph &bar, uint32_t transparent_flag, const char *key, const char *value)
{
    if (strcasecmp(key, "transparent") == 0) {
        set_flag(transparent_flag, value);
    } else if (strcasecmp(key, "fg_color") == 0) {
        bar.fg_color_pos = bar.fg_color_neg = bar.fg_color_zero = parse_colour(value);
    } else {
        set_colour(bar, bargraph_colours, key, value);
    }
}

// "font" + one separator + a style name: only an unknown style name is an
// error; every other section and key is accepted, known or not.
int display_handler(void *, const char *section, const char *key, const char *value)
{
    if (starts_with(section, "font") && strlen(section) >= 6)
        return read_style(section + 5, key, value);
    if (starts_with(section, "general")) {
        read_general(key, value);
    } else if (starts_with(section, "select")) {
        if (strcasecmp(key, "width") == 0)
            Display.select_width = parse_u8(value);
        else if (strcasecmp(key, "color") == 0)
            Display.select_color = parse_colour(value);
    } else if (starts_with(section, "keyboard")) {
        if (strcasecmp(key, "font") == 0)
            Display.keyboard.font = FONT_GetFromString(value);
        else
            set_colour(Display.keyboard, keyboard_colours, key, value);
    } else if (starts_with(section, "listbox")) {
        if (strcasecmp(key, "font") == 0)
            Display.listbox.font = FONT_GetFromString(value);
        else
            set_colour(Display.listbox, listbox_colours, key, value);
    } else if (starts_with(section, "scrollbar")) {
        set_colour(Display.scrollbar, scrollbar_colours, key, value);
    } else if (strcasecmp(section, "xygraph") == 0) {
        set_colour(Display.xygraph, xygraph_colours, key, value);
    } else if (strcasecmp(section, "bargraph") == 0) {
        read_bar(Display.bargraph, BAR_TRANSPARENT, key, value);
    } else if (strcasecmp(section, "trim") == 0) {
        read_bar(Display.trim, TRIM_TRANSPARENT, key, value);
    }
    return 1;
}

}  // namespace

void CONFIG_ReadDisplay()
{
    memset(&Display, 0, sizeof(Display));
    Display.Default.font = UNTHEMED_FONT;
    Display.Default.font_color = WHITE;
    CONFIG_IniParse(DISPLAY_FILE, display_handler, nullptr);
}
