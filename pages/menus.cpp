/*
 * Shows the main menu and its two sub-menus from a single table. menu_type_flag names the current
 * menu, and the table is filtered by it and by the model's mixer mode whenever rows are counted or
 * drawn. Pressing an entry records the menu it belongs to before changing pages, so a page that
 * returns with argument -1 comes back to it. List positions are kept per menu outside the page
 * storage.
 */
#include "pages/menus.h"

#include "config/display.h"
#include "config/model.h"
#include "display/lcd.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"

namespace {

// The first two values equal the mixer modes, so an entry's mode can be compared directly with
// Model.mixer_mode.
enum MenuMode : uint8_t { MENU_ADVANCED = 0, MENU_STANDARD = 1, MENU_ALWAYS = 2 };
static_assert(unsigned{MENU_ADVANCED} == MIXER_ADVANCED && unsigned{MENU_STANDARD} == MIXER_STANDARD);

struct MenuEntry {
    uint8_t page;
    const char *name;  // none: the page's own name
    uint8_t level;     // 0 main menu, 1 sub-menu
    uint8_t submenu;   // 0 model menu, 1 transmitter menu
    uint8_t mode;      // MenuMode
    int8_t argument;   // for the page's init routine
};

// Rows appear in table order. For PAGEID_MENU the argument is the new menu_type_flag: 17 is 0x11,
// level 1 of sub-menu 1. The first two entries must stay in front, since PAGE_MenuInit takes the
// sub-menu titles from menus[0] and menus[1].
constexpr MenuEntry menus[] = {
    {PAGEID_MENU, "Model menu", 0, 0, MENU_ALWAYS, 1},
    {PAGEID_MENU, "Transmitter menu", 0, 1, MENU_ALWAYS, 17},
    {PAGEID_USB, nullptr, 0, 0, MENU_ALWAYS, 0},
    {PAGEID_ABOUT, nullptr, 0, 1, MENU_ALWAYS, -1},
    {PAGEID_MODEL, nullptr, 1, 0, MENU_ALWAYS, -1},
    {PAGEID_MIXER, nullptr, 1, 0, MENU_ADVANCED, 0},
    {PAGEID_REVERSE, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_DREXP, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_SUBTRIM, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_TRAVELADJ, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_THROCURVES, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_PITCURVES, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_THROHOLD, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_GYROSENSE, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_SWASH, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_FAILSAFE, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_SWITCHASSIGN, nullptr, 1, 0, MENU_STANDARD, -1},
    {PAGEID_TIMER, nullptr, 1, 0, MENU_ALWAYS, -1},
    {PAGEID_TELEMCFG, nullptr, 1, 0, MENU_ALWAYS, -1},
    {PAGEID_TRIM, nullptr, 1, 0, MENU_ADVANCED, -1},
    {PAGEID_MAINCFG, nullptr, 1, 0, MENU_ALWAYS, -1},
    {PAGEID_TXCFG, nullptr, 1, 1, MENU_ALWAYS, -1},
    {PAGEID_CHANMON, nullptr, 1, 1, MENU_ALWAYS, -1},
    {PAGEID_TELEMMON, nullptr, 1, 1, MENU_ALWAYS, -1},
    {PAGEID_RANGE, nullptr, 1, 1, MENU_ALWAYS, -1},
};
static_assert(std::size(menus) == 25);

constexpr uint8_t LEVEL_MASK = 0x0F;
constexpr uint8_t SUBMENU_MASK = 0xF0;
constexpr unsigned SUBMENU_SHIFT = 4;

static_assert(std::is_trivially_copyable_v<MenuObjs> && std::is_trivially_copyable_v<MenuMem>);

// The menu shown: low 4 bits the level, high 4 bits the sub-menu.
uint8_t menu_type_flag;
// Saved list positions of the main, model and transmitter menus.
uint16_t current_selected[3];

MenuObjs &objs = PAGE_Objs<MenuObjs>();
MenuMem &mem = PAGE_Mem<MenuMem>();

unsigned level()
{
    return menu_type_flag & LEVEL_MASK;
}

unsigned submenu()
{
    return menu_type_flag >> SUBMENU_SHIFT;
}

bool shown_here(const MenuEntry &entry)
{
    if (entry.mode != MENU_ALWAYS && entry.mode != Model.mixer_mode)
        return false;
    // The main menu shows level 0 entries of both groups; the group counts only inside a sub-menu.
    return entry.level == level() && (level() == 0 || entry.submenu == submenu());
}

// The `row`-th entry of the menu shown, or none.
const MenuEntry *entry_of_row(int row)
{
    for (const MenuEntry &entry : menus) {
        // Only shown entries count down the row, because && skips the decrement for the others. A
        // negative row or one past the end finds nothing.
        if (shown_here(entry) && row-- == 0)
            return &entry;
    }
    return nullptr;
}

int count_rows()
{
    int count = 0;
    for (const MenuEntry &entry : menus)
        count += shown_here(entry);
    return count;
}

const char *entry_name(const MenuEntry &entry)
{
    return entry.name ? entry.name : PAGE_GetName(entry.page);
}

void entry_pressed(GuiObj *, int8_t press_type, const void *data)
{
    if (press_type != -1)
        return;
    const auto *entry = static_cast<const MenuEntry *>(data);
    // For a sub-menu page this keeps the present menu, such as 1 << 4 | 1 = 17 for the transmitter
    // menu. For an entry that opens a sub-menu, the argument replaces it in PAGE_MenuInit.
    menu_type_flag = static_cast<uint8_t>(entry->submenu << SUBMENU_SHIFT | entry->level);
    PAGE_ChangeByID(entry->page, entry->argument);
}

const char *name_text(GuiObj *, const void *data)
{
    return entry_name(*static_cast<const MenuEntry *>(data));
}

int row_cb(int absrow, int relrow, int y, void *)
{
    // The entry itself becomes the label's data, which is valid for good because the table is
    // constant.
    const MenuEntry *entry = entry_of_row(absrow);
    if (!entry || relrow < 0 || relrow >= MENU_SHOWN_ROWS)
        return 0;
    tfp_snprintf(objs.number_text[relrow], sizeof objs.number_text[relrow], "%d.", absrow + 1);
    // Two-digit numbers take a third cell, in every row of the menu.
    int number_width = count_rows() >= 10 ? 3 : 2;
    GUI_CreateLabelBox(&objs.number[relrow], 0, y, number_width, 1, &Display.Default, nullptr, nullptr,
                       objs.number_text[relrow]);
    GUI_CreateLabelBox(&objs.name[relrow], number_width, y, LCD_COLUMNS - number_width, 1, &labelDesc,
                       name_text, entry_pressed, entry);
    return 1;
}

GuiObj *getobj_cb(int relrow, int, void *)
{
    return relrow >= 0 && relrow < MENU_SHOWN_ROWS ? &objs.name[relrow].header : nullptr;
}

unsigned menu_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    if (level() != 0)
        PAGE_ChangeByID(PAGEID_MENU, static_cast<int8_t>(menu_type_flag & SUBMENU_MASK));
    else
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}

}  // namespace

void PAGE_MenuInit(int8_t argument)
{
    PAGE_SetModal(0);
    PAGE_SetActionCB(menu_keys);
    PAGE_RemoveAllObjects();
    // With -1 the flag stays as entry_pressed left it.
    if (argument != -1)
        menu_type_flag = static_cast<uint8_t>(argument);
    if (level() == 0) {
        PAGE_ShowHeader("Main menu");
        mem.position = &current_selected[0];
    } else {
        // An unknown sub-menu falls back to the model menu, and any level above 0 becomes 1: 0x23
        // turns into 0x01.
        unsigned sub = submenu() < 2 ? submenu() : 0;
        menu_type_flag = static_cast<uint8_t>(sub << SUBMENU_SHIFT | 1);
        PAGE_ShowHeader(menus[sub].name);
        mem.position = &current_selected[1 + sub];
    }
    int rows = count_rows();
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, 11, 1, static_cast<uint8_t>(rows), row_cb, getobj_cb,
                         nullptr, nullptr);
    // Uses the position chosen above, after the list has been created.
    GUI_SetSelected(GUI_ShowScrollableRowOffset(&objs.list.header, *mem.position));
}

void PAGE_MenuExit()
{
    // Saves through the pointer set when the menu opened, as entry_pressed may already have
    // changed menu_type_flag.
    if (mem.position)
        *mem.position =
            static_cast<uint16_t>(GUI_ScrollableGetObjRowOffset(&objs.list.header, GUI_GetSelected()));
}

void PAGE_MenuResetPositions()
{
    // Also returns to the main menu, so a later call with -1 starts there.
    menu_type_flag = 0;
    for (uint16_t &position : current_selected)
        position = 0;
}
