// Buttons and key events: press, release and repeating long press, handed
// to a chain of registered handlers.
#pragma once
#include <cstdint>

// Button numbers; in a button mask bit b - 1 stands for button b.
enum Button : unsigned {
    BUT_NONE = 0,
    BUT_TRIM_LV_NEG,
    BUT_TRIM_LV_POS,
    BUT_TRIM_RV_NEG,
    BUT_TRIM_RV_POS,
    BUT_TRIM_LH_NEG,
    BUT_TRIM_LH_POS,
    BUT_TRIM_RH_NEG,
    BUT_TRIM_RH_POS,
    BUT_LEFT,
    BUT_RIGHT,
    BUT_DOWN,
    BUT_UP,
    BUT_ENTER,
    BUT_EXIT,
    BUT_LAST = BUT_EXIT,
};

constexpr uint32_t BUTTON_Mask(unsigned button)
{
    return button >= 1 && button <= BUT_LAST ? 1u << (button - 1) : 0;
}

// Event flags.
enum : uint8_t {
    BUTTON_PRESS = 0x01,
    BUTTON_RELEASE = 0x02,
    BUTTON_LONGPRESS = 0x04,
    BUTTON_HAD_LONGPRESS = 0x40,  // with BUTTON_RELEASE: the press had become a long press
    BUTTON_PRIORITY = 0x80,       // registration only: put the handler first
};

constexpr uint32_t BUTTON_LONGPRESS_DELAY_MS = 500;
constexpr uint32_t BUTTON_LONGPRESS_REPEAT_MS = 100;

// Returns non-zero when it consumed the event.
using ButtonCallback = unsigned (*)(uint32_t buttons, uint8_t flags, void *data);

// A handler registration, owned by the registering module and linked into
// the chain. (Where a function of the same name is in scope, name the type
// as `struct button_action`.)
struct button_action {
    uint32_t button;  // buttons it wants
    uint8_t flags;    // events it wants
    ButtonCallback callback;
    void *data;
    button_action *next;
};

// No handler registered, no key held or owned: the state at power-on.
void BUTTON_Init();
// Removes `action` if it is registered, then inserts it first (flag
// BUTTON_PRIORITY) or last and stores the other arguments in it. Returns 1.
unsigned BUTTON_RegisterCallback(button_action *action, uint32_t button, uint8_t flags,
                                 ButtonCallback callback, void *data);
void BUTTON_UnregisterCallback(button_action *action);
// Scans the buttons and delivers their events; main loop only.
void BUTTON_Handler();
// No more long-press events until the buttons are released.
void BUTTON_InterruptLongPress();
