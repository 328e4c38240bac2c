// The display theme (media/config.ini): fonts and colours of the named text
// styles and of the toolkit's widgets.
#pragma once
#include <cstdint>

// How a label is drawn (font id, box style, colours in RGB565).
struct LabelDesc {
    uint16_t font;
    uint16_t style;
    uint16_t font_color;
    uint16_t fill_color;
    uint16_t outline_color;
};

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

// Text styles, in the order of the theme file's section names.
struct DisplayStyles {
    LabelDesc Default, modelname, title, bigbox, smallbox, battery, batt_alarm, tiny, micro, bold,
        narrow, small, bigboxneg, smallboxneg, dialogtitle, dialogbody, normalbox, normalboxneg,
        section, textsel, button;
};

enum { BAR_TRANSPARENT = 0x01, TRIM_TRANSPARENT = 0x02, SHOW_BAT_ICON = 0x80 };

struct DisplayRecord : DisplayStyles {
    DisplayKeyboard keyboard;
    DisplayListbox listbox;
    DisplayScrollbar scrollbar;
    DisplayMetrics metrics;
    DisplayBargraph bargraph;
    DisplayXYGraph xygraph;
    DisplayBargraph trim;
    uint16_t select_color;
    uint8_t select_width;
    uint8_t pad_;
    uint32_t flags;
};

extern DisplayRecord Display;

void CONFIG_ReadDisplay();
