/*
 * Edits the order of a list on a screen of its own, working on numbers instead of the owner's
 * data. Opening fills the caller's array with 1 to count, so afterwards each value tells which
 * original entry belongs in that place. The buttons change that array directly through the shared
 * state `rl` and then redraw. Save and Exit both end in one routine that takes the screen down
 * before it calls the owner back.
 */
#include "pages/reorder_list.h"

#include "config/display.h"
#include "pages/page_storage.h"
#include "pages/pages.h"

static_assert(std::is_trivially_copyable_v<ReorderListObjs>);

namespace {

constexpr uint8_t EMPTY_ENTRY = 255;  // an inserted slot, until the owner fills it
constexpr uint32_t LARGE_STEP = 5;

// The list being edited. It lives beside the owner's page state, which the
// owner keeps in the page storage while this screen is shown.
struct ReorderState {
    ReorderDoneCb done;
    ReorderTextCb text_cb;
    // The caller's array, not a copy: it must have room for capacity() entries and stay valid
    // until the screen is left.
    uint8_t *list;
    uint8_t count;     // entries in use
    uint8_t selected;  // the highlighted entry
    uint8_t max;       // room in the list; 0: fixed length
    // Index of the entry that "Copy To" overwrites.
    uint8_t copy_target;
};
ReorderState rl;
struct button_action reorder_action;

ReorderListObjs &objs = PAGE_Objs<ReorderListObjs>();

// Stays constant while the screen is shown: with max 0 there are no add and remove buttons, so
// count cannot change.
uint8_t capacity()
{
    return rl.max ? rl.max : rl.count;
}

// Rows run up to capacity(), so the owner's text_cb must handle 0 (unused) and EMPTY_ENTRY besides
// 1 to count.
const char *entry_text(uint8_t index, void *)
{
    return rl.text_cb(rl.list[index]);
}

void redraw_list()
{
    GUI_ListBoxSelect(&objs.list.header, rl.selected);
    GUI_Redraw(&objs.list);
    GUI_Redraw(&objs.target);
}

void list_selected(GuiObj *, uint16_t index, void *)
{
    if (index >= rl.count) {
        GUI_ListBoxSelect(&objs.list.header, rl.selected);
        return;
    }
    rl.selected = static_cast<uint8_t>(index);
    rl.copy_target = rl.selected;
    GUI_Redraw(&objs.target);
}

const char *target_text(GuiObj *, int8_t direction, void *)
{
    rl.copy_target = static_cast<uint8_t>(
        GUI_TextSelectHelper(rl.copy_target, 0, rl.count - 1, direction, 1, LARGE_STEP, nullptr));
    return rl.text_cb(rl.list[rl.copy_target]);
}

void swap(uint8_t a, uint8_t b)
{
    uint8_t t = rl.list[a];
    rl.list[a] = rl.list[b];
    rl.list[b] = t;
}

void up_pressed(GuiObj *, const void *)
{
    if (rl.selected > 0) {
        swap(rl.selected, rl.selected - 1);
        rl.selected--;
        redraw_list();
    }
}

void down_pressed(GuiObj *, const void *)
{
    if (rl.selected + 1 < rl.count) {
        swap(rl.selected, rl.selected + 1);
        rl.selected++;
        redraw_list();
    }
}

// Overwrites the target, it does not insert: 1 2 3 with entry 0 selected and target 2 becomes 1 2
// 1, and original 3 is gone.
void copy_pressed(GuiObj *, const void *)
{
    if (rl.copy_target != rl.selected && rl.copy_target < rl.count) {
        rl.list[rl.copy_target] = rl.list[rl.selected];
        redraw_list();
    }
}

// Inserts before the selected entry and keeps the highlight on the same value: 1 2 3 with index 1
// selected becomes 1 255 2 3 with index 2 selected. The shift runs from the end so that no value
// is overwritten before it is moved.
void add_pressed(GuiObj *, const void *)
{
    if (rl.count >= rl.max)
        return;
    for (int i = rl.count; i > rl.selected; i--)
        rl.list[i] = rl.list[i - 1];
    rl.count++;
    rl.list[rl.selected] = EMPTY_ENTRY;
    rl.selected++;
    redraw_list();
}

void remove_pressed(GuiObj *, const void *)
{
    // The last entry stays, so count - 1 remains a valid index everywhere.
    if (rl.count < 2)
        return;
    for (int i = rl.selected; i + 1 < rl.count; i++)
        rl.list[i] = rl.list[i + 1];
    rl.count--;
    rl.list[rl.count] = 0;
    // Removing the last row leaves the highlight past the end; it moves to the new last entry.
    if (rl.selected >= rl.count)
        rl.selected = rl.count - 1;
    if (rl.copy_target >= rl.count)
        rl.copy_target = rl.count - 1;
    redraw_list();
}

// The screen is removed and the page lock released first, so the owner's callback can build its
// own screen or change the page.
void leave(bool apply)
{
    BUTTON_UnregisterCallback(&reorder_action);
    PAGE_RemoveAllObjects();
    PAGE_SetModal(0);
    // Held locally because a callback that opens another reorder list would overwrite `rl` between
    // the two calls.
    ReorderDoneCb done = rl.done;
    if (!done)
        return;
    if (apply)
        done(rl.list);
    done(nullptr);
}

void save_pressed(GuiObj *, const void *)
{
    leave(true);
}

unsigned reorder_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (buttons & BUTTON_Mask(BUT_EXIT)) {
        leave(false);
        return 1;
    }
    bool left = buttons & BUTTON_Mask(BUT_LEFT), right = buttons & BUTTON_Mask(BUT_RIGHT);
    // Left and Right are taken only while the target field has the focus; otherwise they go on to
    // the toolkit.
    if ((left || right) && GUI_GetSelected() == &objs.target.header) {
        rl.copy_target = static_cast<uint8_t>(
            GUI_TextSelectHelper(rl.copy_target, 0, rl.count - 1, left ? 1 : -1, 1, LARGE_STEP, nullptr));
        GUI_Redraw(&objs.target);
        return 1;
    }
    return 0;
}

}  // namespace

void PAGE_ShowReorderList(uint8_t *list, uint8_t count, uint8_t selected, uint8_t max, ReorderTextCb text_cb,
                          ReorderDoneCb done)
{
    // Nothing is shown in these cases, and `done` is not called either.
    if (!list || !text_cb || count == 0)
        return;
    rl = ReorderState{done, text_cb, list, count, selected, max, 0};
    // Keeps capacity() from falling below the entries in use.
    if (rl.max && rl.max < rl.count)
        rl.max = rl.count;
    if (rl.selected >= rl.count)
        rl.selected = rl.count - 1;
    rl.copy_target = rl.selected;
    PAGE_RemoveAllObjects();
    PAGE_SetModal(1);
    // Whatever the array held is replaced: count 3 and max 5 give 1 2 3 0 0.
    for (unsigned i = 0; i < capacity(); i++)
        rl.list[i] = i < rl.count ? static_cast<uint8_t>(i + 1) : 0;

    const LabelDesc *desc = &Display.Default;
    GUI_CreateButtonPlateText(&objs.up, 1, 0, 6, 1, desc, nullptr, up_pressed, "Up");
    GUI_CreateButtonPlateText(&objs.down, 8, 0, 6, 1, desc, nullptr, down_pressed, "Dn");
    GUI_CreateTextSelectPlate(&objs.target, 1, 1, 8, 1, desc, nullptr, target_text, nullptr);
    GUI_CreateButtonPlateText(&objs.copy, 1, 2, 8, 1, desc, nullptr, copy_pressed, "Copy To");
    int save_row = 3;
    if (rl.max) {
        GUI_CreateButtonPlateText(&objs.add, 1, 3, 6, 1, desc, nullptr, add_pressed, "+");
        GUI_CreateButtonPlateText(&objs.remove, 8, 3, 6, 1, desc, nullptr, remove_pressed, "-");
        save_row = 4;
    }
    GUI_CreateButtonPlateText(&objs.save, 1, save_row, 8, 1, desc, nullptr, save_pressed, "Save");
    GUI_CreateListBoxPlateText(&objs.list, 15, 0, 8, 12, capacity(), rl.selected, desc, 1, entry_text,
                               list_selected, nullptr, nullptr);
    // The focus moves among the buttons and the target field only; the highlighted row is moved by
    // Up and Dn.
    GUI_SetSelectable(&objs.list.header, false);
    GUI_SetSelected(&objs.up.header);
    PAGE_SetActionCB(nullptr);
    BUTTON_RegisterCallback(&reorder_action,
                            BUTTON_Mask(BUT_LEFT) | BUTTON_Mask(BUT_RIGHT) | BUTTON_Mask(BUT_DOWN) |
                                BUTTON_Mask(BUT_UP) | BUTTON_Mask(BUT_ENTER) | BUTTON_Mask(BUT_EXIT),
                            BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY, reorder_keys, nullptr);
}
