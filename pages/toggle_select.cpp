/*
 * Lets the user choose an icon for each switch position of one layout element. TGLICO_Select
 * checks the element, keeps its icons for "Revert" and calls show(), which builds the whole page
 * for one highlighted position. Pressing an icon writes it straight into the model and builds the
 * page again, so leaving needs no saving step. The highlighted position lives in the page memory
 * and is also packed into each choice's data, which is why moving the highlight goes through
 * show() too.
 */
#include "pages/toggle_select.h"

#include <algorithm>

#include "config/display.h"
#include "config/model.h"
#include "display/lcd.h"
#include "engine/inputs.h"
#include "pages/main_layout.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"

// Both structs live in page storage, and show() clears the objects by plain assignment, so neither
// may hold members that need a destructor.
static_assert(std::is_trivially_copyable_v<ToggleSelectObjs> &&
              std::is_trivially_copyable_v<ToggleSelectMem>);

namespace {

constexpr int NUM_STRIPS = 4;
constexpr int ICONS_PER_STRIP = 64;  // icon k * 64 + i is icon i of strip k
constexpr int ICON_WIDTH_PX = 8;
constexpr int MIN_POSITIONS = 2;

ToggleSelectObjs &objs = PAGE_Objs<ToggleSelectObjs>();
ToggleSelectMem &mem = PAGE_Mem<ToggleSelectMem>();

// -1 means not read yet. A strip that could not be read is stored as 0 and not tried again.
int icon_counts[NUM_STRIPS] = {-1, -1, -1, -1};  // read once

void show(uint8_t position);

int strip_count(int strip)
{
    if (icon_counts[strip] < 0) {
        char file[24];
        tfp_snprintf(file, sizeof file, "media/toggle%d.bmp", strip);
        uint16_t w = 0, h = 0;
        // The width gives the count, at 8 pixels an icon; a strip of 520 pixels would hold 65 and
        // is cut to 64 so that its numbers do not run into the next strip's.
        icon_counts[strip] =
            LCD_ImageDimensions(file, &w, &h) ? std::min(w / ICON_WIDTH_PX, ICONS_PER_STRIP) : 0;
    }
    return icon_counts[strip];
}

// Icon number of choice `index` over all strips.
unsigned icon_number(unsigned index)
{
    // Choices run on without gaps while icon numbers start at a multiple of 64 for each strip.
    // With 10 and 20 icons in the first two strips, choice 12 is icon 2 of strip 1, number 66. The
    // highest number is 255, which fits the byte in the model.
    for (int strip = 0; strip < NUM_STRIPS; strip++) {
        unsigned count = static_cast<unsigned>(strip_count(strip));
        if (index < count)
            return strip * ICONS_PER_STRIP + index;
        index -= count;
    }
    return 0;
}

elem &element()
{
    return Model.elements[mem.element];
}

// Positions of the element's switch, at least two.
int positions()
{
    int n = INPUT_NumSwitchPos(INPUT_SourceNumber(ELEM_SRC(element())));
    // A source with fewer than two positions still gets two rows, and one with more than three is
    // cut to the three icon slots.
    return std::clamp(n, MIN_POSITIONS, TGLICO_MAX_POSITIONS);
}

void icon_pressed(GuiObj *, int8_t press_type, const void *data)
{
    if (press_type != -1)
        return;
    auto value = static_cast<unsigned>(GUI_DataToInt(data));
    // The position is above the low byte and the icon number in it: 322 is position 1 with icon
    // 66.
    unsigned p = value >> 8;
    // The highlight may rest on the position after the last one; it has no
    // icon slot (and slot 3 would be the next element's).
    if (p >= static_cast<unsigned>(positions()) || p >= TGLICO_MAX_POSITIONS)
        return;
    element().extra[p] = static_cast<uint8_t>(value & 0xFF);
    show(static_cast<uint8_t>(p));
}

void revert_pressed(GuiObj *, const void *)
{
    // All slots are restored, including those beyond the switch's present positions, to the icons
    // found when the chooser was opened.
    for (int j = 0; j < TGLICO_MAX_POSITIONS; j++)
        element().extra[j] = mem.saved[j];
    show(0);
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= TGLICO_SHOWN_ROWS)
        return 0;
    unsigned count = TGLICO_IconCount();
    int made = 0;
    for (int i = 0; i < TGLICO_ROW_ICONS; i++) {
        unsigned index = static_cast<unsigned>(absrow * TGLICO_ROW_ICONS + i);
        // The last row may be partly filled: with 20 icons, row 2 starts at choice 14 and makes
        // six labels.
        if (index >= count)
            break;
        intptr_t data = intptr_t{mem.position} << 8 | icon_number(index);
        GUI_CreateLabelBox(&objs.choice[relrow][i], 7 + 2 * i, y, 2, 2, &Display.Default, TGLICO_font_cb,
                           icon_pressed, GUI_IntToData(data));
        made++;
    }
    return made;
}

GuiObj *getobj_cb(int relrow, int col, void *)
{
    if (relrow < 0 || relrow >= TGLICO_SHOWN_ROWS || col < 0 || col >= TGLICO_ROW_ICONS)
        return nullptr;
    return &objs.choice[relrow][col].header;
}

unsigned chooser_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    int n = positions();
    if (buttons & BUTTON_Mask(BUT_EXIT)) {
        PAGE_MainLayoutInit(-1);
    } else if (buttons & (BUTTON_Mask(BUT_UP) | BUTTON_Mask(BUT_DOWN))) {
        // The highlight runs through 0..n inclusive and wraps at both ends, so a switch with two
        // positions cycles 0, 1, 2, 0. At n no position is marked and icon_pressed ignores a
        // choice.
        int p = mem.position + ((buttons & BUTTON_Mask(BUT_UP)) ? -1 : 1);
        if (p < 0)
            p = n;
        else if (p > n)
            p = 0;
        show(static_cast<uint8_t>(p));
    } else if (buttons & BUTTON_Mask(BUT_LEFT)) {
        GUI_SetSelected(GUI_GetPrevSelectable(GUI_GetSelected()));
    } else if (buttons & BUTTON_Mask(BUT_RIGHT)) {
        GUI_SetSelected(GUI_GetNextSelectable(GUI_GetSelected()));
    } else {
        return 0;
    }
    return 1;
}

void show(uint8_t position)
{
    // Set before the list is created, because row_cb packs this position into the data of the
    // choices.
    mem.position = position;
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(chooser_keys);
    PAGE_SetModal(0);
    // Cleared only after the objects have been removed from the page, and before the title is
    // written, which is stored in the same struct.
    objs = ToggleSelectObjs{};
    INPUT_SourceNameAbbrevSwitch(objs.title, INPUT_SourceNumber(ELEM_SRC(element())));
    PAGE_ShowHeader(objs.title);
    // Copies of the scratch descriptor: the shared one keeps its style.
    LabelDesc button_desc = labelDesc;
    button_desc.style = LABEL_CENTER;
    GUI_CreateButtonPlateText(&objs.revert, 17, 0, 7, 1, &button_desc, nullptr, revert_pressed, "Revert");
    LabelDesc marked = labelDesc;
    marked.style = LABEL_INVERTED;
    static constexpr const char *position_names[TGLICO_MAX_POSITIONS] = {"0:", "1:", "2:"};
    int n = positions();
    for (int j = 0; j < n; j++) {
        GUI_CreateLabelBox(&objs.position[j], 0, 4 + 2 * j, 2, 1, j == position ? &marked : &Display.Default,
                           nullptr, nullptr, position_names[j]);
        GUI_CreateLabelBox(&objs.icon[j], 3, 4 + 2 * j, 1, 1, &Display.Default, TGLICO_font_cb, nullptr,
                           GUI_IntToData(element().extra[j]));
    }
    // Rounds up to whole rows, so 20 icons need 3. Without any icons the list is not created at
    // all.
    unsigned rows = (TGLICO_IconCount() + TGLICO_ROW_ICONS - 1) / TGLICO_ROW_ICONS;
    if (rows)
        GUI_CreateScrollable(&objs.list, 7, 4, 17, 8, 2, static_cast<uint8_t>(rows), row_cb, getobj_cb,
                             nullptr, nullptr);
}

}  // namespace

unsigned TGLICO_IconCount()
{
    unsigned count = 0;
    for (int strip = 0; strip < NUM_STRIPS; strip++)
        count += static_cast<unsigned>(strip_count(strip));
    return count;
}

const char *TGLICO_font_cb(GuiObj *, const void *icon)
{
    auto number = static_cast<unsigned>(GUI_DataToInt(icon));
    if (number == 0)
        return "";  // no icon
    // Yields the two UTF-8 bytes of character U+0300 + number: icon 66 becomes 0xCD 0x82. The
    // buffer is shared, so the text must be used before the next call.
    tempstring[0] = static_cast<char>(0xCC + (number / ICONS_PER_STRIP) % NUM_STRIPS);
    tempstring[1] = static_cast<char>(0x80 + number % ICONS_PER_STRIP);
    tempstring[2] = '\0';
    return tempstring;
}

void TGLICO_Select(GuiObj *, unsigned element_slot)
{
    if (element_slot >= NUM_LAYOUT_ELEMS)
        return;
    const elem &e = Model.elements[element_slot];
    if (INPUT_NumSwitchPos(INPUT_SourceNumber(ELEM_SRC(e))) == 0)
        return;
    mem.element = static_cast<uint8_t>(element_slot);
    // Saved here and not in show(), which runs again after each choice and would overwrite the
    // icons "Revert" needs.
    for (int j = 0; j < TGLICO_MAX_POSITIONS; j++)
        mem.saved[j] = e.extra[j];
    show(0);
}
