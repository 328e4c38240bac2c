// The on-screen keyboard: a text line at the top and a grid of keys below,
// one key highlighted; the arrow keys move the highlight, Enter presses the
// key, Exit cancels. It edits the caller's buffer in place.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "display/lcd.h"
#include "engine/music.h"
#include "gui/gui_internal.h"
#include "platform/printf.h"

namespace {

// Codes of the special keys; every other code is the character typed.
enum : char {
    KEY_TO_MIXED = 1,  // "012"
    KEY_TO_ALPHA = 2,  // "ABC"
    KEY_DONE = 6,
    KEY_DEL = 8,
    KEY_CAPS = 9,  // "^"
    KEY_SPACE = ' ',
};

constexpr int KEY_ROWS = 4;
constexpr int LAST_ROW = KEY_ROWS - 1;

// Four rows of keys for each layout, in KeyboardLayout order.
constexpr std::string_view layouts[3][KEY_ROWS] = {
    {"QWERTYUIOP", "ASDFGHJKL", "\x09ZXCVBNM\x08", "\x01 \x06"},
    {"123", "456", "789\x08", "0\x06"},
    {"1234567890", "-/:#()$&@\"", ".,?!'\x08", "\x02 \x06"},
};

// Screen rows: the text line, and layout row r on row r + 5.
constexpr int32_t TEXT_X = 2, TEXT_Y = 2, TEXT_WIDTH = 22;
constexpr int32_t FIRST_KEY_ROW = 5;
constexpr int32_t PRINTABLE_KEY_WIDTH = 3;

constexpr uint32_t KEYBOARD_KEYS = BUTTON_Mask(BUT_LEFT) | BUTTON_Mask(BUT_RIGHT) | BUTTON_Mask(BUT_DOWN) |
                                   BUTTON_Mask(BUT_UP) | BUTTON_Mask(BUT_ENTER) | BUTTON_Mask(BUT_EXIT);

struct KeyBox {
    int32_t x, y, w;
};

bool is_printable(char code)
{
    return static_cast<unsigned char>(code) > static_cast<unsigned char>(KEY_SPACE);
}

guiKeyboard *keyboard_of(GuiObj *obj)
{
    return GUI_Record<guiKeyboard>(obj);
}

std::string_view row_keys(const guiKeyboard *kb, int row)
{
    return layouts[kb->kb_layout][row];
}

KeyBox key_box(std::string_view keys, int row, int index)
{
    switch (keys[index]) {
    case KEY_TO_MIXED:
    case KEY_TO_ALPHA: return {0, 8, 6};
    case KEY_DONE: return {18, 8, 6};
    case KEY_DEL: return {19, 7, 5};
    case KEY_CAPS: return {0, 7, 5};
    case KEY_SPACE: return {5, 8, 14};
    default: break;
    }
    int first = 0;
    while (!is_printable(keys[first]))
        first++;
    int count = static_cast<int>(std::count_if(keys.begin(), keys.end(), is_printable));
    // Two columns apart, centred on the screen.
    return {2 * (index - first) + 12 - count, FIRST_KEY_ROW + row, PRINTABLE_KEY_WIDTH};
}

// Index of the highlighted key in its row (0 when it is not there).
int current_index(const guiKeyboard *kb)
{
    size_t index = row_keys(kb, kb->row).find(static_cast<char>(kb->cur_key));
    return index == std::string_view::npos ? 0 : static_cast<int>(index);
}

void key_label(const guiKeyboard *kb, char code, char *label)
{
    switch (code) {
    case KEY_DONE: strcpy(label, "DONE"); return;
    case KEY_SPACE: strcpy(label, "SPACE"); return;
    case KEY_CAPS: strcpy(label, "^"); return;
    case KEY_DEL: strcpy(label, "DEL"); return;
    case KEY_TO_MIXED: strcpy(label, "012"); return;
    case KEY_TO_ALPHA: strcpy(label, "ABC"); return;
    default: break;
    }
    bool lower = code >= 'A' && code <= 'Z' && !(kb->case_state & KEYBOARD_CAPS);
    label[0] = lower ? static_cast<char>(code - 'A' + 'a') : code;
    label[1] = 0;
}

// Theme colours of a key's class: characters, special keys, DONE.
void key_colours(char code, uint16_t *fg, uint16_t *bg)
{
    const DisplayKeyboard &theme = Display.keyboard;
    if (code == KEY_DONE) {
        *fg = theme.fg_key3;
        *bg = theme.bg_key3;
    } else if (code >= KEY_SPACE) {
        *fg = theme.fg_key1;
        *bg = theme.bg_key1;
    } else {
        *fg = theme.fg_key2;
        *bg = theme.bg_key2;
    }
}

// Keeps the font and colour of the widgets drawn after the keyboard.
class KeepTextStyle {
public:
    KeepTextStyle() : colour_(cur_str.font_color), font_(LCD_GetFont()) {}
    ~KeepTextStyle()
    {
        LCD_SetFontColor(colour_);
        LCD_SetFont(font_);
    }
    KeepTextStyle(const KeepTextStyle &) = delete;
    KeepTextStyle &operator=(const KeepTextStyle &) = delete;

private:
    uint16_t colour_;
    uint8_t font_;
};

void draw_key(const guiKeyboard *kb, int row, int index, bool highlighted)
{
    KeepTextStyle keep;
    std::string_view keys = row_keys(kb, row);
    if (index < 0 || index >= static_cast<int>(keys.size()))
        return;
    char code = keys[index];
    KeyBox box = key_box(keys, row, index);
    uint16_t fg, bg;
    key_colours(code, &fg, &bg);
    LCD_SetFont(Display.keyboard.font);
    LCD_SetFontColor(fg);
    LCD_PrintStringXY(box.x, box.y, highlighted ? "]" : " ");
    char label[8];
    key_label(kb, code, label);
    uint16_t label_w, label_h;
    LCD_GetStringDimensions(label, &label_w, &label_h);
    LCD_SetFontColor(highlighted ? bg : fg);
    LCD_PrintStringXY(box.x + (box.w - label_w) / 2, box.y + (1 - label_h) / 2, label);
}

void draw_all_keys(const guiKeyboard *kb)
{
    for (int row = 0; row < KEY_ROWS; row++) {
        int highlighted = row == kb->row ? current_index(kb) : -1;
        int count = static_cast<int>(row_keys(kb, row).size());
        for (int index = 0; index < count; index++)
            draw_key(kb, row, index, index == highlighted);
    }
}

void draw_text_line(const guiKeyboard *kb)
{
    KeepTextStyle keep;
    LCD_SetFont(Display.keyboard.font);
    LCD_SetFontColor(Display.keyboard.fg_key1);
    GUI_DrawLabelHelper(TEXT_X, TEXT_Y, TEXT_WIDTH, 1, kb->text ? kb->text : "", nullptr, false);
}

// The number a numeric text holds, bounded to 32 bits.
int64_t text_number(const char *text)
{
    bool negative = *text == '-';
    if (negative)
        text++;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        value = std::min<int64_t>(value * 10 + (*text - '0'), int64_t(INT32_MAX) + 1);
    return negative ? -value : value;
}

// Removes the last character (a whole UTF-8 sequence).
void delete_last(char *text)
{
    size_t len = strlen(text);
    while (len > 0 && (static_cast<unsigned char>(text[len - 1]) & 0xC0) == 0x80)
        len--;
    if (len > 0)
        len--;
    text[len] = 0;
}

void kb_update_string(guiKeyboard *kb, char code)
{
    char *text = kb->text;
    if (!text)
        return;
    if (code == KEY_DEL) {
        delete_last(text);
    } else if (kb->kb_layout == KEYBOARD_NUMBERS) {
        // 64 bits: a long text times ten cannot overflow.
        int64_t value = text_number(text) * 10 + (code - '0');
        if (value > kb->max_size || value < INT32_MIN)
            return;
        tfp_sprintf(text, "%d", static_cast<int>(value));
    } else {
        size_t len = strlen(text);
        if (static_cast<int64_t>(len) >= kb->max_size) {
            MUSIC_Play(MUSIC_MAXLEN);
            return;
        }
        bool lower = code >= 'A' && code <= 'Z' && !(kb->case_state & KEYBOARD_CAPS);
        text[len] = lower ? static_cast<char>(code - 'A' + 'a') : code;
        text[len + 1] = 0;
    }
    draw_text_line(kb);
}

void finish(guiKeyboard *kb)
{
    BUTTON_UnregisterCallback(&kb->action);
    if (kb->done_cb)
        kb->done_cb(&kb->header, kb->result);
}

// Enter on the highlighted key.
void press_key(guiKeyboard *kb)
{
    char code = static_cast<char>(kb->cur_key);
    switch (code) {
    case KEY_CAPS:
        kb->case_state ^= KEYBOARD_CAPS;
        draw_all_keys(kb);
        break;
    case KEY_TO_MIXED:
    case KEY_TO_ALPHA:
        // The switch key stays highlighted as the other layout's one.
        kb->kb_layout = code == KEY_TO_MIXED ? KEYBOARD_SPECIAL : KEYBOARD_ALPHA;
        kb->cur_key = code == KEY_TO_MIXED ? KEY_TO_ALPHA : KEY_TO_MIXED;
        _GUI_Redraw(&kb->header);
        break;
    case KEY_DONE:
        if (kb->result && *kb->result <= 0)
            *kb->result = 1;
        finish(kb);
        break;
    default: kb_update_string(kb, code); break;
    }
}

void move_highlight(guiKeyboard *kb, uint32_t buttons)
{
    int old_row = kb->row, old_index = current_index(kb);
    int row = old_row, index = old_index;
    if (!(kb->case_state & KEYBOARD_KEYNAV)) {
        // The first move after a touch starts again at the first key.
        kb->case_state |= KEYBOARD_KEYNAV;
        row = 0;
        index = 0;
        kb->column = 0;
    } else if (buttons & (BUTTON_Mask(BUT_LEFT) | BUTTON_Mask(BUT_RIGHT))) {
        int count = static_cast<int>(row_keys(kb, row).size());
        index = (buttons & BUTTON_Mask(BUT_RIGHT)) ? (index + 1) % count : (index + count - 1) % count;
        // The bottom row of the text layouts keeps the column of the rows above.
        if (row != LAST_ROW || kb->kb_layout == KEYBOARD_NUMBERS)
            kb->column = static_cast<uint8_t>(index);
    } else {
        row = (buttons & BUTTON_Mask(BUT_DOWN)) ? (row + 1) % KEY_ROWS : (row + KEY_ROWS - 1) % KEY_ROWS;
        int count = static_cast<int>(row_keys(kb, row).size());
        index = std::min<int>(kb->column, count - 1);
    }
    kb->row = static_cast<uint8_t>(row);
    kb->cur_key = static_cast<uint8_t>(row_keys(kb, row)[index]);
    MUSIC_Play(MUSIC_KEY_PRESSING);
    draw_key(kb, old_row, old_index, false);
    draw_key(kb, row, index, true);
}

unsigned keyboard_keys(uint32_t buttons, uint8_t flags, void *data)
{
    guiKeyboard *kb = static_cast<guiKeyboard *>(data);
    if (flags & BUTTON_RELEASE)
        return 1;
    bool long_press = flags & BUTTON_LONGPRESS;
    if (buttons & BUTTON_Mask(BUT_ENTER)) {
        if (!long_press)
            press_key(kb);
        else if (kb->cur_key == KEY_DEL && kb->text && kb->text[0]) {
            kb->text[0] = 0;
            draw_text_line(kb);
        }
        return 1;
    }
    if (buttons & BUTTON_Mask(BUT_EXIT)) {
        if (kb->result)
            *kb->result = 0;
        finish(kb);
        return 1;
    }
    move_highlight(kb, buttons);
    return 1;
}

}  // namespace

GuiObj *GUI_CreateKeyboard(guiKeyboard *keyboard, uint32_t layout, char *text, int32_t max_size,
                           GuiKeyboardDoneCb done_cb, int32_t *result)
{
    // Cleared below: a registration left in the record must leave the chain first.
    BUTTON_UnregisterCallback(&keyboard->action);
    GUI_ClearRecord(keyboard);
    GuiObj *obj = &keyboard->header;
    obj->box = {0, 0, LCD_COLUMNS, LCD_ROWS};
    obj->type = KIND_KEYBOARD;
    obj->flags |= OBJ_MODAL;
    keyboard->kb_layout = layout <= KEYBOARD_SPECIAL ? layout : KEYBOARD_ALPHA;
    keyboard->text = text;
    keyboard->max_size = max_size;
    keyboard->done_cb = done_cb;
    keyboard->result = result;
    keyboard->case_state = KEYBOARD_KEYNAV;
    keyboard->row = 0;
    keyboard->column = 0;
    keyboard->cur_key = static_cast<uint8_t>(row_keys(keyboard, 0)[0]);
    connect_object(obj);
    // At priority: the keyboard takes these keys before every other handler.
    BUTTON_RegisterCallback(&keyboard->action, KEYBOARD_KEYS,
                            BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY, keyboard_keys, keyboard);
    return obj;
}

void GUI_DrawKeyboard(GuiObj *obj)
{
    guiKeyboard *kb = keyboard_of(obj);
    LCD_Clear(0);
    draw_all_keys(kb);
    draw_text_line(kb);
}

unsigned GUI_TouchKeyboard(GuiObj *obj, const GuiPoint *point, int8_t press_type)
{
    guiKeyboard *kb = keyboard_of(obj);
    if (press_type < 0) {
        // The release presses the touched key.
        if (!(kb->case_state & KEYBOARD_KEYNAV))
            press_key(kb);
        return 1;
    }
    if (!point)
        return 0;
    // A column shared by two neighbouring boxes belongs to the later key.
    int found_row = -1, found_index = -1;
    for (int row = 0; row < KEY_ROWS; row++) {
        std::string_view keys = row_keys(kb, row);
        for (int index = 0; index < static_cast<int>(keys.size()); index++) {
            KeyBox box = key_box(keys, row, index);
            if (point->y == box.y && point->x >= box.x && point->x < box.x + box.w) {
                found_row = row;
                found_index = index;
            }
        }
    }
    if (found_row < 0)
        return 1;
    if (press_type == 0) {
        draw_key(kb, kb->row, current_index(kb), false);
        kb->row = static_cast<uint8_t>(found_row);
        kb->cur_key = static_cast<uint8_t>(row_keys(kb, found_row)[found_index]);
        kb->case_state &= static_cast<uint8_t>(~KEYBOARD_KEYNAV);
        draw_key(kb, found_row, found_index, true);
    } else if (kb->cur_key == KEY_DEL && kb->text) {
        kb->text[0] = 0;
        draw_text_line(kb);
    }
    return 1;
}

void GUI_DetachKeyboard(GuiObj *obj)
{
    BUTTON_UnregisterCallback(&keyboard_of(obj)->action);
}
