#include "engine/buttons.h"

#include <cassert>

#include "engine/autodimmer.h"
#include "platform/clock.h"
#include "platform/emu.h"

namespace {

button_action *buttonHEAD;
button_action *buttonPressed;  // the handler that consumed the last press
uint8_t interrupt_longpress;

struct ScanState {
    uint32_t previous;
    uint32_t last_press;
    uint32_t next_longpress_ms;
    bool longpress;
};
ScanState scan;

void unlink(button_action *action)
{
    for (button_action **link = &buttonHEAD; *link; link = &(*link)->next) {
        if (*link == action) {
            *link = action->next;
            action->next = nullptr;
            return;
        }
    }
}

void exec_callbacks(uint32_t buttons, uint8_t flags)
{
    // A press nobody consumes has no release, whoever consumed the last one.
    if (flags & BUTTON_PRESS)
        buttonPressed = nullptr;
    button_action *next;
    for (button_action *action = buttonHEAD; action; action = next) {
        // A handler may unregister itself (or others) while it runs.
        next = action->next;
        if (!(action->button & buttons) || !(action->flags & flags))
            continue;
        if ((flags & BUTTON_RELEASE) && action != buttonPressed)
            continue;
        // Registration always gives a handler.
        assert(action->callback);
        if (action->callback(buttons, flags, action->data)) {
            if (flags & BUTTON_PRESS)
                buttonPressed = action;
            return;
        }
    }
}

}  // namespace

unsigned BUTTON_RegisterCallback(button_action *action, uint32_t button, uint8_t flags,
                                 ButtonCallback callback, void *data)
{
    assert(action && callback);
    unlink(action);
    if (flags & BUTTON_PRIORITY) {
        action->next = buttonHEAD;
        buttonHEAD = action;
    } else {
        button_action **link = &buttonHEAD;
        while (*link)
            link = &(*link)->next;
        *link = action;
        action->next = nullptr;
    }
    action->button = button;
    action->flags = flags;
    action->callback = callback;
    action->data = data;
    return 1;
}

void BUTTON_Init()
{
    buttonHEAD = nullptr;
    buttonPressed = nullptr;
    interrupt_longpress = 0;
    scan = ScanState{};
}

void BUTTON_UnregisterCallback(button_action *action)
{
    unlink(action);
    // The record's storage may be reused (page memory): a release must not
    // be delivered through it.
    if (buttonPressed == action)
        buttonPressed = nullptr;
}

void BUTTON_InterruptLongPress()
{
    interrupt_longpress = 1;
}

void BUTTON_Handler()
{
    uint32_t now = CLOCK_getms();
    uint32_t state = ScanButtons();
    uint32_t pressed = state & ~scan.previous;
    uint32_t released = scan.previous & ~state;

    if (pressed && !scan.longpress) {
        AUTODIMMER_Check();
        exec_callbacks(pressed, BUTTON_PRESS);
        scan.last_press = pressed;
        scan.next_longpress_ms = now + BUTTON_LONGPRESS_DELAY_MS;
        scan.longpress = false;
        interrupt_longpress = 0;
    }
    if (released) {
        interrupt_longpress = 0;
        if (scan.longpress) {
            exec_callbacks(released, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS);
            scan.longpress = false;
        } else {
            exec_callbacks(released, BUTTON_RELEASE);
        }
    }
    // The long press repeats only while a button of the press is still held,
    // not while some other button is (one pressed during the long press).
    uint32_t held = state & scan.last_press;
    // Strictly after the deadline: the first long press comes once the key
    // has been held for more than the delay.
    bool due = static_cast<int32_t>(now - scan.next_longpress_ms) > 0;
    if (held && state == scan.previous && !interrupt_longpress && due) {
        exec_callbacks(held, BUTTON_LONGPRESS);
        scan.longpress = true;
        scan.next_longpress_ms += BUTTON_LONGPRESS_REPEAT_MS;
    }
    scan.previous = state;
}
