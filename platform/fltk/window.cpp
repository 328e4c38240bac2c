#include "platform/fltk/window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/model.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/clock.h"
#include "platform/emu_state.h"
#include "platform/fltk/devices.h"
#include "platform/fltk/screenshot.h"
#include "platform/host.h"

namespace {

class mywin : public Fl_Window {
public:
    mywin(int w, int h) : Fl_Window(w, h) {}
    int handle(int event) override;
};

class image_box : public Fl_Box {
public:
    image_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    // Only the part of the image inside the clip: all of it when the
    // window is exposed, the changed area when the firmware drew.
    void draw() override
    {
        int cx, cy, cw, ch;
        fl_clip_box(x(), y(), w(), h(), cx, cy, cw, ch);
        cx = std::max(cx, x());
        cy = std::max(cy, y());
        cw = std::min(cx + cw, x() + LCD_WIDTH) - cx;
        ch = std::min(cy + ch, y() + LCD_HEIGHT) - cy;
        if (cw > 0 && ch > 0)
            fl_draw_image(&gui.image[cy - y()][(cx - x()) * 3], cx, cy, cw, ch, 3, LCD_WIDTH * 3);
    }
};

mywin *main_window;
image_box *image;
Fl_Output *input_fields[NUM_INPUT_FIELDS];
Fl_Output *channel_fields[NUM_CHANNEL_FIELDS];
unsigned events_handled;

// The screenshot key; the transmitter's key map leaves the function keys free.
constexpr int SCREENSHOT_KEY = FL_F + 12;
// The virtual receiver at the other end of the air: F9 on and off, Shift+F9
// the next kind of receiver (switch_receiver below).
constexpr int RECEIVER_KEY = FL_F + 9;
constexpr int NUM_SERVO_FIELDS = 12;
constexpr int SERVO_FIELDS_A_ROW = 4, SERVO_FIELD_WIDTH = 34, SERVO_FIELD_PITCH = 72;
constexpr int SERVO_FIELD_X = 24, SERVO_FIELD_Y = IMAGE_YPOS + LCD_HEIGHT + 12;
static_assert(SERVO_FIELD_X + SERVO_FIELD_PITCH * (SERVO_FIELDS_A_ROW - 1) + SERVO_FIELD_WIDTH <= LCD_WIDTH &&
              SERVO_FIELD_Y + 20 * (NUM_SERVO_FIELDS / SERVO_FIELDS_A_ROW - 1) + 15 <= WINDOW_HEIGHT);
Fl_Output *servo_fields[NUM_SERVO_FIELDS];
int shown_servos[NUM_SERVO_FIELDS];

// The receiver's state is shared with the interrupt's radio code: it is
// changed with the interrupt masked. F9 turns the receiver of the first
// kind on and any receiver off; Shift+F9 turns on the kind after the one
// that is on (from off: the second), for a protocol served by several
// kinds of receiver, and the first kind again after the last.
void switch_receiver(bool next_kind)
{
    const bool was_on = AIR_GetReceiver() != AIR_RECEIVER_OFF;
    const bool on = next_kind || !was_on;
    const unsigned kinds = AIR_ReceiverKinds(Model.protocol);
    unsigned kind = 0;
    if (next_kind) {
        kind = was_on ? AIR_ReceiverKind() + 1 : 1;
        if (kind >= kinds)
            kind = 0;
    }
    HOST_MaskInterrupt();
    const bool ok = AIR_SetReceiver(on ? AIR_RECEIVER_ON : AIR_RECEIVER_OFF, Model.protocol, kind);
    HOST_UnmaskInterrupt();
    if (!ok) {
        fprintf(stderr, "tavrolin-emu: no receiver for this model's protocol\n");
        return;
    }
    if (on && kinds > 1)
        fprintf(stderr, "tavrolin-emu: receiver on, kind %u of %u\n", kind + 1, kinds);
    else
        fprintf(stderr, "tavrolin-emu: receiver %s\n", on ? "on" : "off");
    for (Fl_Output *f : servo_fields) {
        if (on)
            f->show();
        else
            f->hide();
    }
}

void save_screenshot()
{
    int n = SCREENSHOT_Save();
    if (n < 0)
        fprintf(stderr, "tavrolin-emu: the screenshot could not be written\n");
    else
        fprintf(stderr, "tavrolin-emu: screenshot-%04d.png written\n", n);
}

EmuKeyEvent key_event()
{
    const char *text = Fl::event_text();
    // The cast keeps bytes from 0x80 up positive: "é" in UTF-8 gives 195. Keys that produce no
    // text give 0.
    int first = text && text[0] ? static_cast<unsigned char>(text[0]) : 0;
    return {first, Fl::event_key(), Fl::event_state(FL_SHIFT) != 0};
}

int mywin::handle(int event)
{
    events_handled++;
    switch (event) {
    case FL_PUSH:
    case FL_DRAG: EMU_Touch(Fl::event_x(), Fl::event_y()); return 1;
    case FL_RELEASE: EMU_TouchRelease(); return 1;
    case FL_FOCUS: return 1;
    case FL_UNFOCUS: EMU_FocusLost(); return 1;
    case FL_KEYDOWN:
    case FL_SHORTCUT:
        // The toolkit sends key releases to the focus widget only; a key
        // that reached the window while nothing had focus would otherwise
        // stay held for good.
        if (Fl::focus() != this)
            Fl::focus(this);
        redraw();
        if (Fl::event_key() == SCREENSHOT_KEY) {
            save_screenshot();
            return 1;
        }
        if (Fl::event_key() == RECEIVER_KEY) {
            switch_receiver(Fl::event_state(FL_SHIFT) != 0);
            return 1;
        }
        EMU_KeyDown(key_event());
        return 1;
    case FL_KEYUP: EMU_KeyUp(key_event()); return 1;
    default: return Fl_Window::handle(event);
    }
}

Fl_Output *make_field(int x, int y, int w, const char *label)
{
    Fl_Output *o = new Fl_Output(x, y, w, 15);
    o->textsize(10);
    o->labelsize(10);
    // The label is copied because WINDOW_Build passes buffers that go out of scope after each loop
    // pass.
    o->copy_label(label);
    // Keeps keyboard navigation from moving the focus into a field, away from the window that
    // handles the keys.
    o->clear_visible_focus();
    return o;
}

// The value each field shows, so that an unchanged value costs no
// formatting: this check runs after every pass of the event loop, which
// the 5 ms tick wakes 200 times a second.
struct ShownValue {
    // False at the start, so that a first value of 0 is still written to the field.
    bool valid;
    int32_t value;
};
ShownValue shown_inputs[NUM_INPUT_FIELDS];
ShownValue shown_channels[NUM_CHANNEL_FIELDS];

// The scale is 10000 for 100 %, so -2550 is shown as "-25.50%".
void show_percent(Fl_Output *field, ShownValue &shown, int32_t value)
{
    if (shown.valid && shown.value == value)
        return;
    shown = {true, value};
    char text[32];
    snprintf(text, sizeof(text), "%6.2f%%", value * 100 / 10000.0);
    if (strcmp(text, field->value()) != 0)
        field->value(text);
}

void update_channels(void *)
{
    if (!input_fields[0])
        return;
    for (int i = 0; i < NUM_INPUT_FIELDS; i++)
        show_percent(input_fields[i], shown_inputs[i], CHAN_ReadInput(i + 1));
    for (int i = 0; i < NUM_CHANNEL_FIELDS; i++)
        show_percent(channel_fields[i], shown_channels[i], Channels[i]);
    if (AIR_GetReceiver() == AIR_RECEIVER_OFF)
        return;
    int us[AIR_MAX_SERVOS];
    HOST_MaskInterrupt();
    const unsigned n = AIR_Servos(us, NUM_SERVO_FIELDS, CLOCK_getms());
    HOST_UnmaskInterrupt();
    for (int i = 0; i < NUM_SERVO_FIELDS; i++) {
        const int value = i < static_cast<int>(n) ? us[i] : 0;
        if (value == shown_servos[i])
            continue;
        shown_servos[i] = value;
        char text[16];
        snprintf(text, sizeof(text), value ? "%d" : "-", value);
        servo_fields[i]->value(text);
    }
}

void close_window(Fl_Widget *, void *)
{
    char save_label[32];
    // FLTK shows "&&" in a button label as one "&"; a single one would mark a shortcut key.
    snprintf(save_label, sizeof(save_label), "%s && %s\n", "Save", "Exit");
    // Button 0 is what Escape and the dialog's own close box answer.
    int choice = fl_choice(" ", "Exit", save_label, nullptr);
    EMU_CloseWindow(choice == 1);
}

}  // namespace

void WINDOW_Build()
{
    Fl::visual(FL_RGB);
    main_window = new mywin(WINDOW_WIDTH, WINDOW_HEIGHT);
    main_window->label("KORAX-T5-QS");
    image = new image_box(0, IMAGE_YPOS, LCD_WIDTH, LCD_HEIGHT);
    for (int i = 1; i <= NUM_INPUT_FIELDS; i++) {
        char name[32];
        const char *label = EMU_InputFieldLabel(name, i);
        int x = i <= 12 ? 378 : 518;
        int y = i <= 12 ? 5 + 20 * (i - 1) : 20 * (i - 1) - 235;
        input_fields[i - 1] = make_field(x, y, 60, label);
    }
    for (int r = 0; r < 4; r++) {
        static constexpr int columns[3] = {338, 438, 548};
        for (int c = 0; c < 3; c++) {
            char label[8];
            snprintf(label, sizeof(label), "Ch%d", r + 1 + 4 * c);
            channel_fields[r + 4 * c] = make_field(columns[c], 276 + 20 * r, 50, label);
        }
    }
    // The receiver's servo outputs in µs, below the screen, while it is on:
    // four a row, each wide enough for "2000" and its label for "R12".
    for (int i = 0; i < NUM_SERVO_FIELDS; i++) {
        char label[8];
        snprintf(label, sizeof(label), "R%d", i + 1);
        servo_fields[i] = make_field(SERVO_FIELD_X + SERVO_FIELD_PITCH * (i % SERVO_FIELDS_A_ROW),
                                     SERVO_FIELD_Y + 20 * (i / SERVO_FIELDS_A_ROW), SERVO_FIELD_WIDTH, label);
        servo_fields[i]->hide();
        shown_servos[i] = -1;
    }
    main_window->end();
    main_window->show();
    main_window->callback(close_window);
    Fl::add_check(update_channels, nullptr);
    DEVICES_Start();
    Fl::check();
}

void WINDOW_ScreenChanged()
{
    int x, y, w, h;
    if (image && EMU_TakeChangedArea(&x, &y, &w, &h)) {
        image->damage(FL_DAMAGE_ALL, image->x() + x, image->y() + y, w, h);
        Fl::check();
    }
}

unsigned WINDOW_EventsHandled()
{
    return events_handled;
}
