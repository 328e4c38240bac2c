// The display theme (media/config.ini): fonts and colours of the named text
// styles and of the toolkit's widgets. Colours are RGB565; on the overlay
// only zero (unlit) and non-zero (lit) matter.
#pragma once
#include <cstdint>

// Box styles of a label.
enum LabelStyle : uint32_t {
    LABEL_NO_BOX = 0,
    LABEL_CENTER = 1,
    LABEL_FILL = 2,
    LABEL_OUTLINE = 3,
    LABEL_UNDERLINE = 4,
    LABEL_SQUAREBOX = 5,
    LABEL_INVERTED = 6,
};

// How a label is drawn; 16 bytes, compared whole by the toolkit.
struct LabelDesc {
    uint8_t font;  // font id; 0: the theme's default font
    uint8_t pad_[3];
    uint32_t style;  // LabelStyle
    uint16_t font_color;
    uint16_t fill_color;
    uint16_t outline_color;
    uint16_t pad2_;
};
static_assert(sizeof(LabelDesc) == 16);

enum { NUM_LABEL_STYLES = 21 };

struct DisplayKeyboard {
    uint16_t bg_color;
    uint16_t fg_key1, bg_key1;
    uint16_t fg_key2, bg_key2;
    uint16_t fg_key3, bg_key3;
    uint8_t font;
    uint8_t pad_;
};

struct DisplayListbox {
    uint8_t font;
    uint8_t pad_;
    uint16_t bg_color, fg_color, bg_select, fg_select;
};

struct DisplayScrollbar {
    uint16_t bg_color, fg_color;
};

struct DisplayMetrics {
    uint8_t header_height, header_widget_height, line_height, line_space;
};

struct DisplayBargraph {
    uint16_t bg_color, fg_color_pos, fg_color_neg, fg_color_zero, outline_color;
};

struct DisplayXYGraph {
    uint16_t bg_color, fg_color, grid_color, axis_color, point_color, outline_color;
};

enum : uint32_t { BAR_TRANSPARENT = 0x01, TRIM_TRANSPARENT = 0x02, SHOW_BAT_ICON = 0x80 };

struct DisplayRecord {
    // Text styles, in the order of their names in the theme file.
    LabelDesc Default, modelname, title, bigbox, smallbox, battery, batt_alarm, tiny, micro, bold, narrow,
        small, bigboxneg, smallboxneg, dialogtitle, dialogbody, normalbox, normalboxneg, section, textsel,
        button;
    DisplayKeyboard keyboard;
    DisplayListbox listbox;
    DisplayScrollbar scrollbar;
    DisplayMetrics metrics;
    DisplayBargraph bargraph;
    DisplayXYGraph xygraph;
    DisplayBargraph trim;
    uint16_t select_color;
    uint8_t select_width;
    uint8_t pad_[3];
    uint32_t flags;
};
static_assert(sizeof(DisplayRecord) == NUM_LABEL_STYLES * 16 + 16 + 10 + 4 + 4 + 10 + 12 + 10 + 6 + 4,
              "every byte of the record is a field or explicit padding");

extern DisplayRecord Display;

// Fills Display: zero, the default style in font 7 (the big font) and
// white, then whatever "media/config.ini" sets.
void CONFIG_ReadDisplay();
