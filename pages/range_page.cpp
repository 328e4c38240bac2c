// Range test: the transmit power drops to its lowest step while the test
// runs and comes back when it stops — by Enter, by leaving the page, or
// before the power-off save.
#include "config/display.h"
#include "config/model.h"
#include "display/lcd.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"
#include "protocol/protocol.h"

namespace {

constexpr uint32_t TEST_POWER = 0;  // 100uW

struct RangeObjs {
    guiLabel text;
};

// Kept in the page memory, which PAGE_RemoveAllObjects does not clear, so the flag, the saved
// power and the label's text survive each rebuild by show_page.
struct RangeMem {
    uint8_t testing;
    uint32_t saved_power;
    char text[96];
};

static_assert(std::is_trivially_copyable_v<RangeObjs> && std::is_trivially_copyable_v<RangeMem>);

RangeObjs &objs = PAGE_Objs<RangeObjs>();
RangeMem &mem = PAGE_Mem<RangeMem>();

// A running test counts by itself: start_test has set Model.tx_power to TEST_POWER, so the second
// half is false by then and Enter could no longer stop the test.
bool test_possible()
{
    return mem.testing || (PROTOCOL_HasPowerAmp(Model.protocol) && Model.tx_power != TEST_POWER);
}

// A power outside the table gives an empty text instead of a read past its end.
const char *power_name(uint32_t power)
{
    return power < NUM_TX_POWERS ? RADIO_TX_POWER_VAL[power] : "";
}

void show_page()
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_RANGE));
    const char *text;
    if (!test_possible()) {
        text = "No range test possible.";
    } else if (!mem.testing) {
        text = "Press ENT to start test.";
    } else {
        tfp_snprintf(mem.text, sizeof mem.text, "%s %s\n%s %s\n%s", "Power reduced to",
                     power_name(Model.tx_power), "from", power_name(mem.saved_power),
                     "Press ENT to stop test.");
        text = mem.text;
    }
    GUI_CreateLabelBox(&objs.text, 0, 2, LCD_COLUMNS, 10, &Display.Default, nullptr, nullptr, text);
}

void start_test()
{
    // Must come first: the next line overwrites the only other copy of the old power.
    mem.saved_power = Model.tx_power;
    Model.tx_power = TEST_POWER;
    mem.testing = 1;
    show_page();
}

// Shared by Enter and PAGE_RangeExit. Without a running test it returns at once, so leaving the
// page then neither writes the model's power nor redraws.
void stop_test()
{
    if (!mem.testing)
        return;
    Model.tx_power = mem.saved_power;
    mem.testing = 0;
    show_page();
}

unsigned range_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (buttons & BUTTON_Mask(BUT_EXIT)) {
        // The test is ended by PAGE_RangeExit, not here, so a refused page change leaves it
        // running.
        PAGE_ChangeByID(PAGEID_MENU, 0);
    } else if ((buttons & BUTTON_Mask(BUT_ENTER)) && test_possible()) {
        if (mem.testing)
            stop_test();
        else
            start_test();
    }
    return 1;
}

}  // namespace

void PAGE_RangeInit(int8_t)
{
    PAGE_SetModal(0);
    PAGE_SetActionCB(range_keys);
    mem.testing = 0;
    mem.saved_power = Model.tx_power;
    show_page();
}

void PAGE_RangeExit()
{
    stop_test();
}
