// Dialog boxes: a modal frame over the page with a message and up to two
// buttons ("Ok", "Cancel"). Closing it reports the answer to the owner and
// gives the selection back to the object that had it.
#include <algorithm>

#include "display/lcd.h"
#include "gui/gui_internal.h"

namespace {

// Height of the button row below the message.
constexpr int32_t BUTTON_ROWS = 1;

guiDialog *dialog_of(GuiObj *obj)
{
    return GUI_Record<guiDialog>(obj);
}

const char *ok_text(GuiObj *, const void *)
{
    return "Ok";
}

const char *cancel_text(GuiObj *, const void *)
{
    return "Cancel";
}

GuiObj *dialog_of_button(const void *data)
{
    return static_cast<GuiObj *>(const_cast<void *>(data));
}

void ok_pressed(GuiObj *, const void *data)
{
    DialogClose(dialog_of_button(data), 1);
}

void cancel_pressed(GuiObj *, const void *data)
{
    DialogClose(dialog_of_button(data), 0);
}

// Prints `count` copies of `c` from the cursor.
void print_run(char c, int32_t count)
{
    const char text[2] = {c, 0};
    for (int32_t i = 0; i < count; i++)
        LCD_PrintString(text);
}

// The frame: a dashed top and bottom row and a stroke at each side, the
// inside blanked; cut at the screen's right edge.
void draw_frame(const GuiBox &box)
{
    int32_t width = std::min(box.width, LCD_COLUMNS - box.x);
    if (width <= 0 || box.height <= 0)
        return;
    uint8_t font = LCD_SetFont(FONT_NORMAL);
    int32_t inner = std::max(width - 2, 0);
    int32_t last_row = std::min(box.y + box.height, static_cast<int32_t>(LCD_ROWS)) - 1;
    for (int32_t row = std::max(box.y, 0); row <= last_row; row++) {
        bool edge = row == box.y || row == box.y + box.height - 1;
        LCD_SetXY(box.x, row);
        print_run(edge ? ' ' : 'l', 1);
        print_run(edge ? '-' : ' ', inner);
        if (width > 1)
            print_run(edge ? ' ' : 'l', 1);
    }
    LCD_SetFont(font);
}

}  // namespace

GuiObj *GUI_CreateDialog(guiDialog *dialog, int32_t x, int32_t y, int32_t w, int32_t h, const char *title,
                         GuiStringCb string_cb, GuiDialogResultCb result_cb, uint8_t type, void *data)
{
    // The embedded buttons may still be linked: out of the list before the
    // record that holds them is cleared.
    GUI_UnlinkObj(&dialog->button1.header);
    GUI_UnlinkObj(&dialog->button2.header);
    GUI_ClearRecord(dialog);
    GuiObj *obj = &dialog->header;
    obj->box = {x, y, w, h};
    obj->type = KIND_DIALOG;
    obj->flags |= OBJ_MODAL;
    connect_object(obj);
    dialog->title = title;
    dialog->string_cb = string_cb;
    dialog->result_cb = result_cb;
    dialog->data = data;
    dialog->text_box = {x + 2, 0, 0, 0};

    // The buttons follow the dialog in the list; the last one is selected
    // and answers the Exit key.
    const int32_t row = y + h - 2;
    GuiObj *last = nullptr;
    switch (type) {
    case DIALOG_OKCANCEL:
        GUI_CreateButton(&dialog->button1, x + 3, row, BUTTON_TYPE_PLAIN, ok_text, ok_pressed, obj);
        last = GUI_CreateButton(&dialog->button2, x + w - 10, row, BUTTON_TYPE_PLAIN, cancel_text,
                                cancel_pressed, obj);
        break;
    case DIALOG_OK:
        last = GUI_CreateButton(&dialog->button1, x + (w - 3) / 2, row, BUTTON_TYPE_PLAIN, ok_text,
                                ok_pressed, obj);
        break;
    case DIALOG_CANCEL:
        last = GUI_CreateButton(&dialog->button1, x + (w - 7) / 2, row, BUTTON_TYPE_PLAIN, cancel_text,
                                cancel_pressed, obj);
        break;
    default: break;
    }

    objDIALOG = obj;
    GUI_HandleModalButtons(1);
    previous_selected_obj = objSELECTED;
    objSELECTED = last;
    objModalButton = last;
    return obj;
}

void GUI_DrawDialog(GuiObj *obj)
{
    guiDialog *dialog = dialog_of(obj);
    const GuiBox &box = obj->box;
    GuiBox &text_box = dialog->text_box;
    // The frame is drawn once; a changed message erases only the old text.
    // A full repaint (pending while it draws) has blanked the frame too.
    if (text_box.width == 0 || text_box.height == 0 || FullRedraw != REDRAW_NONE)
        draw_frame(box);
    else
        GUI_DialogDrawBackground(text_box.x, text_box.y, text_box.width, text_box.height);

    const char *text =
        dialog->string_cb ? dialog->string_cb(obj, dialog->data) : static_cast<const char *>(dialog->data);
    if (!text)
        text = "";
    // The dialog's font and colour, given back afterwards: the widgets drawn
    // after it keep theirs.
    uint16_t colour = cur_str.font_color;
    uint8_t font = LCD_SetFont(Display.dialogbody.font);
    LCD_SetFontColor(Display.dialogbody.font_color);
    uint16_t text_w, text_h;
    LCD_GetStringDimensions(text, &text_w, &text_h);
    text_box.x = box.x + 2;
    text_box.y = box.y + (box.height - text_h - BUTTON_ROWS) / 2;
    text_box.width = text_w;
    text_box.height = text_h;
    LCD_PrintStringXY(text_box.x, text_box.y, text);
    LCD_SetFontColor(colour);
    LCD_SetFont(font);
}

void GUI_DialogDrawBackground(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Clipped to the screen: an area starting beyond an edge erases nothing.
    int32_t left = std::max(x, 0), top = std::max(y, 0);
    int32_t right = static_cast<int32_t>(std::min<int64_t>(int64_t(x) + w, LCD_COLUMNS));
    int32_t bottom = static_cast<int32_t>(std::min<int64_t>(int64_t(y) + h, LCD_ROWS));
    if (left >= right || top >= bottom)
        return;
    uint8_t font = LCD_SetFont(FONT_NORMAL);
    for (int32_t row = top; row < bottom; row++) {
        LCD_SetXY(left, row);
        print_run(' ', right - left);
    }
    LCD_SetFont(font);
}

void DialogClose(GuiObj *obj, uint8_t result)
{
    // Closed already (a second press or a callback closing it again).
    if (!obj || !(obj->flags & OBJ_USED))
        return;
    guiDialog *dialog = dialog_of(obj);
    GuiDialogResultCb result_cb = dialog->result_cb;
    void *data = dialog->string_cb ? dialog->data : nullptr;
    GuiObj *restore = previous_selected_obj;
    GUI_RemoveObj(obj);
    if (result_cb)
        result_cb(result, data);
    // Not when the callback removed that object (the toolkit then forgot it)
    // or opened another dialog, which owns the selection now.
    if (restore && previous_selected_obj == restore && !objDIALOG) {
        previous_selected_obj = nullptr;
        GUI_SetSelected(restore);
    }
}
