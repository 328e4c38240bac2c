// The page framework on the toolkit's test screen: a blank model, the
// transmitter without a welcome delay, keys through the real button chain
// on virtual time, and the 100 ms page events run as the main loop would.
#pragma once
#include <cstring>

#include "config/file_writer.h"
#include "config/model.h"
#include "config/tx.h"
#include "engine/timer.h"
#include "pages/main_config.h"
#include "pages/main_layout.h"
#include "pages/main_page.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "pages/toggle_select.h"
#include "platform/stubs.h"
#include "tests/gui/gui_fixture.h"

class PageTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Model = {};
        snprintf(Model.name, sizeof Model.name, "%s", "Test");
        Transmitter = {};
        Transmitter.batt_alarm = 6600;
        EMU_SetBatteryVoltage(7600);
        for (LabelDesc *d :
             {&Display.smallbox, &Display.bigbox, &Display.micro, &Display.small, &Display.textsel})
            d->font_color = 0xFFFF;
        Display.smallboxneg.style = Display.bigboxneg.style = LABEL_INVERTED;
        // A failed save of an earlier test must not show its warning here.
        CONFIG_TakeSaveFailure();
        TIMER_Init();
        PAGE_Init();
        refresh();
    }
    void TearDown() override
    {
        PAGE_Deinit();
        WidgetTest::TearDown();
    }
    // The 100 ms events of `ms` milliseconds, each followed by a refresh.
    static void events(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 100) {
            run(100);
            PAGE_Event();
            refresh();
        }
    }
    static void add_elem(int slot, unsigned kind, unsigned x, unsigned y, unsigned src)
    {
        ELEM_SET(Model.elements[slot], kind, x, y, src);
    }
    // Whether `text` is on row y.
    static bool shows(int y, const std::string &text) { return row(y).find(text) != std::string::npos; }
};
