/*
 * Shows live channel values as bars beside a number that can be stepped and reset. One static
 * record holds the widgets, their texts and the values behind them, and PAGE_DemoInit must fill it
 * before the first PAGE_DemoEvent. channel_value notes what it hands to a bar, and the event
 * compares that note with Channels to find the bars to redraw.
 */
#include "pages/demo_screen.h"

#include <cstdio>

#include "config/display.h"
#include "engine/mixer.h"
#include "gui/gui.h"

namespace {

constexpr int NUM_SHOWN_CHANNELS = 4;
constexpr int32_t VALUE_DEFAULT = 50, VALUE_MIN = 0, VALUE_MAX = 100;
constexpr int32_t CHANNEL_SCALE = 10000;

struct DemoScreen {
    guiLabel title;
    guiLabel channel_names[NUM_SHOWN_CHANNELS];
    guiBarGraph channel_trims[NUM_SHOWN_CHANNELS];
    int32_t shown[NUM_SHOWN_CHANNELS];
    guiLabel value_name;
    guiTextSelect value_select;
    guiButton reset;
    int32_t value;
    char value_text[8];
    char channel_text[NUM_SHOWN_CHANNELS][8];
};
DemoScreen demo;

int32_t channel_value(void *data)
{
    // The pointer carries the channel index itself, not an address.
    auto index = reinterpret_cast<intptr_t>(data);
    demo.shown[index] = Channels[index];
    return demo.shown[index];
}

// Serves both drawing (direction 0) and stepping, by 1 or by 10: a large step from 95 stops at
// 100. The text lives in the record because it is used after the return.
const char *value_cb(GuiObj *, int8_t direction, void *)
{
    demo.value = GUI_TextSelectHelper(demo.value, VALUE_MIN, VALUE_MAX, direction, 1, 10, nullptr);
    snprintf(demo.value_text, sizeof(demo.value_text), "%d", static_cast<int>(demo.value));
    return demo.value_text;
}

void reset_cb(GuiObj *, const void *)
{
    demo.value = VALUE_DEFAULT;
    // The redraw calls value_cb, which rebuilds the text from the new value.
    GUI_Redraw(&demo.value_select);
}

}  // namespace

void PAGE_DemoInit()
{
    // The connected objects live inside demo, so they must be removed before it is cleared.
    GUI_RemoveAllObjects();
    demo = {};
    demo.value = VALUE_DEFAULT;
    GUI_CreateLabelBox(&demo.title, 0, 0, 0, 0, &Display.title, nullptr, nullptr, "Tavrolin");
    for (int i = 0; i < NUM_SHOWN_CHANNELS; i++) {
        snprintf(demo.channel_text[i], sizeof(demo.channel_text[i]), "Ch%d", i + 1);
        GUI_CreateLabelBox(&demo.channel_names[i], 0, 2 + i, 0, 0, &Display.Default, nullptr, nullptr,
                           demo.channel_text[i]);
        GUI_CreateBarGraph(&demo.channel_trims[i], 5, 2 + i, 15, 1, -CHANNEL_SCALE, CHANNEL_SCALE,
                           TRIM_HORIZONTAL, channel_value,
                           reinterpret_cast<void *>(static_cast<intptr_t>(i)));
    }
    GUI_CreateLabelBox(&demo.value_name, 0, 7, 0, 0, &Display.Default, nullptr, nullptr, "Value");
    GUI_CreateTextSelectPlate(&demo.value_select, 7, 7, 5, 1, &Display.textsel, nullptr, value_cb, nullptr);
    GUI_CreateButton(&demo.reset, 7, 9, BUTTON_TYPE_PLAIN, nullptr, reset_cb, "Reset");
}

void PAGE_DemoEvent()
{
    for (int i = 0; i < NUM_SHOWN_CHANNELS; i++) {
        if (Channels[i] != demo.shown[i])
            GUI_Redraw(&demo.channel_trims[i]);
    }
}
