// The page framework, the menus and the main page, driven by keys.
#include <string>

#include "engine/mixer.h"
#include "tests/pages/page_fixture.h"

namespace {

using Framework = PageTest;

TEST_F(Framework, WithoutAWelcomeDelayTheMainPageComesFirst)
{
    // The fixture has already brought the page up, so no key is sent here. Row 0 starts with the
    // model name, which is "Test".
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    EXPECT_EQ("Test", row(0).substr(0, 4));
}

TEST_F(Framework, EnterOpensTheMainMenuAndExitComesBack)
{
    key(BUT_ENTER);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
    EXPECT_EQ("Main menu", row(0).substr(0, 9));
    // The "]" after a number marks the selected entry, so entry 1 has it in place of a space. Row
    // 0 holds the title, which puts entry i on row 1 + i.
    const char *expected[] = {"1.]Model menu", "2.Transmitter menu", "3.USB", "4.About Tavrolin"};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(expected[i], row(1 + i).substr(0, strlen(expected[i]))) << i;
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

// The model menu's rows in each mixer mode; the transmitter menu's.
TEST_F(Framework, SubMenusListTheirEntriesByMixerMode)
{
    struct Case {
        uint32_t mode;
        int down;  // Down presses on the main menu
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {MIXER_ADVANCED,
         0,
         {"Model setup", "Mixer", "Timers", "Telemetry config", "Trims", "Main page config"}},
        {MIXER_STANDARD,
         0,
         {"Model setup", "Reverse", "D/R & Exp", "Subtrim", "Travel adjust", "Throttle curves",
          "Pitch curves", "Throttle hold", "Gyro sense", "Swash", "Fail-safe"}},
        {MIXER_ADVANCED, 1, {"Transmitter config", "Channel monitor", "Telemetry monitor", "Range Test"}},
    };
    for (const Case &c : cases) {
        // The mode is set before the menu opens, because it decides which rows the model menu
        // lists.
        Model.mixer_mode = c.mode;
        PAGE_ChangeByID(PAGEID_MENU, 0);
        refresh();
        key(BUT_DOWN, c.down);
        key(BUT_ENTER);
        for (size_t i = 0; i < c.rows.size(); i++) {
            // With ten rows or more the numbers take three cells.
            std::string number = std::to_string(i + 1) + ".";
            // With 11 rows, "1." is padded to "1. " while "10." already fills three cells. With 6
            // rows "1." stays at two.
            if (c.rows.size() >= 10 && number.size() < 3)
                number += ' ';
            EXPECT_EQ(number, row(1 + i).substr(0, number.size())) << i;
            EXPECT_TRUE(shows(1 + i, c.rows[i])) << row(1 + i);
        }
        // The row after the last entry must be blank: row 7 for six entries. Eleven entries fill
        // rows 1 to 11, so that case has no blank row to check.
        if (c.rows.size() < 11) {
            EXPECT_EQ(std::string(24, ' '), row(1 + c.rows.size()));
        }
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
    // The standard model menu goes on to row 15 when scrolled.
    Model.mixer_mode = MIXER_STANDARD;
    // With 1 as the second argument the model menu opens directly, without an Enter on the main
    // menu. One Up then wraps from the first entry to the last, and the list scrolls until entry
    // 15 stands on row 11.
    PAGE_ChangeByID(PAGEID_MENU, 1);
    refresh();
    key(BUT_UP);
    EXPECT_TRUE(shows(11, "Main page config")) << row(11);
    EXPECT_EQ("15.]Main page config", row(11).substr(0, 20));
}

TEST_F(Framework, MenusReopenWhereTheyWereLeft)
{
    // Each menu level keeps its own position. The transmitter menu comes back on entry 3 after its
    // page is left, and the main menu on entry 2, even after a return to the main page.
    key(BUT_ENTER);
    key(BUT_DOWN);
    key(BUT_ENTER);  // the transmitter menu
    key(BUT_DOWN, 2);
    key(BUT_ENTER);  // the telemetry monitor (still a placeholder)
    EXPECT_EQ(PAGEID_TELEMMON, PAGE_GetID());
    key(BUT_EXIT);
    EXPECT_EQ("3.]Telemetry monitor", row(3).substr(0, 20));
    key(BUT_EXIT);
    EXPECT_EQ("Main menu", row(0).substr(0, 9));
    EXPECT_EQ("2.]Transmitter menu", row(2).substr(0, 19));
    key(BUT_EXIT);
    key(BUT_ENTER);
    EXPECT_EQ("2.]Transmitter menu", row(2).substr(0, 19));
}

// Menu numbers live in the page's own storage, not in the shared buffer.
TEST_F(Framework, MenuNumbersOutliveTheSharedTextBuffer)
{
    key(BUT_ENTER);
    // Overwriting the buffer and then redrawing, without rebuilding the page, exposes a label that
    // still points into it: its row would show x's instead of the number.
    memset(tempstring, 'x', 40);
    tempstring[40] = '\0';
    GUI_DrawScreen();
    EXPECT_EQ("1.", row(1).substr(0, 2));
    EXPECT_EQ("4.", row(4).substr(0, 2));
}

TEST_F(Framework, PageChangesAreRefusedWhileADialogIsOpenOrThePageIsLocked)
{
    guiDialog &dialog = gui_objs.dialog.dialog;
    GUI_CreateDialog(&dialog, 2, 3, 20, 6, "Note", nullptr, nullptr, DIALOG_OK, const_cast<char *>("Hello"));
    refresh();
    // The refused change is dropped, not postponed: closing the dialog below still leaves the main
    // page. Enter would open the menu there, so staying also shows that the dialog used up the
    // key.
    PAGE_ChangeByID(PAGEID_MENU, 0);
    key(BUT_ENTER);  // closes the dialog: the key is the dialog's
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    EXPECT_FALSE(GUI_IsModal());

    PAGE_SetModal(1);
    PAGE_ChangeByID(PAGEID_MENU, 0);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    // PAGE_SetModal returns the previous state, here the 1 set above, so a caller can restore it.
    // Once the lock is off, the same page change goes through.
    EXPECT_EQ(1, PAGE_SetModal(0));
    PAGE_ChangeByID(PAGEID_MENU, 0);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

TEST_F(Framework, ARebuildForgetsTheSystemDialog)
{
    // The flag is set by hand to match an open dialog. Removing the objects must clear it too, or
    // it would go on reporting a dialog that no longer exists.
    gui_objs.dialog.shown = 1;
    GUI_CreateDialog(&gui_objs.dialog.dialog, 2, 3, 20, 6, "Note", nullptr, nullptr, DIALOG_OK,
                     const_cast<char *>("Hello"));
    PAGE_RemoveAllObjects();
    EXPECT_EQ(0, gui_objs.dialog.shown);
    EXPECT_TRUE(GUI_IsEmpty());
}

// The scratch descriptor is not part of the cleared page storage.
TEST_F(Framework, TheScratchDescriptorKeepsItsValueAcrossPageChanges)
{
    LabelDesc before = labelDesc;
    // Checking for a nonzero value first gives the comparison below its meaning: a descriptor that
    // was already zero would look unchanged even if a page change had cleared it.
    EXPECT_EQ(7u, before.style);
    PAGE_ChangeByID(PAGEID_MENU, 0);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    EXPECT_EQ(0, memcmp(&before, &labelDesc, sizeof before));
}

TEST_F(Framework, QuickPagesStepOncePerHold)
{
    // Slot 1 is left unset and gets skipped. Up goes from main to the timers, the channel monitor
    // and back to main; Down from main goes the other way round and reaches the channel monitor
    // first.
    Model.pagecfg2_quickpage[0] = PAGEID_TIMER;
    Model.pagecfg2_quickpage[2] = PAGEID_CHANMON;
    hold(BUT_UP, 1500);
    EXPECT_EQ(PAGEID_TIMER, PAGE_GetID());
    hold(BUT_UP, 1500);
    EXPECT_EQ(PAGEID_CHANMON, PAGE_GetID());
    hold(BUT_UP, 1500);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
    hold(BUT_DOWN, 1500);
    EXPECT_EQ(PAGEID_CHANMON, PAGE_GetID());
    // Not on pages reached through the menu.
    PAGE_ChangeByID(PAGEID_MENU, 0);
    PAGE_ChangeByID(PAGEID_TIMER, -1);
    hold(BUT_UP, 1500);
    EXPECT_EQ(PAGEID_TIMER, PAGE_GetID());
}

TEST_F(Framework, ValidQuickPagesFollowTheMixerMode)
{
    for (unsigned id = 0; id < PAGE_COUNT; id++) {
        Model.mixer_mode = MIXER_ADVANCED;
        // Ids from 2 to just below PAGEID_MIXER are valid in standard mode and not in advanced
        // mode, while the mixer page is the reverse. The welcome page is refused in both.
        EXPECT_EQ(id != PAGEID_SPLASH && (id <= 1 || id >= PAGEID_MIXER), PAGE_IsValid(id)) << id;
        Model.mixer_mode = MIXER_STANDARD;
        EXPECT_EQ(id != PAGEID_SPLASH && id != PAGEID_MIXER, PAGE_IsValid(id)) << id;
    }
    EXPECT_STREQ("None", PAGE_GetName(1));
    EXPECT_STREQ("Timers", PAGE_GetName(PAGEID_TIMER));
    // The start page is id 1, the one named "None", so a choice that begins there can also mean no
    // quick page.
    EXPECT_EQ(1u, PAGE_GetStartPage());
    EXPECT_EQ(28u, PAGE_GetNumPages());
}

TEST_F(Framework, ExternalOsdLeavesOnExit)
{
    PAGE_ChangeByID(PAGEID_MENU, 0);
    PAGE_ChangeByID(PAGEID_EXTERNALOSD, -1);
    refresh();
    // This page puts no objects on the screen, so Exit has to be handled by the page itself. It
    // leads back to the menu.
    EXPECT_TRUE(GUI_IsEmpty());
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

TEST_F(Framework, TheWelcomePageWaitsItsDelayOrAKey)
{
    // A delay of 10 lasts about one second: the page is still there after 1000 and gone by 1200.
    Transmitter.splash_delay = 10;
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
    refresh();
    EXPECT_TRUE(shows(8, "2019-08-26")) << row(8);
    events(1000);
    EXPECT_EQ(PAGEID_SPLASH, PAGE_GetID());
    events(200);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());

    PAGE_ChangeByID(PAGEID_SPLASH, 0);
    key(BUT_LEFT);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());

    // A dialog keeps it until it is closed.
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
    GUI_CreateDialog(&gui_objs.dialog.dialog, 2, 3, 20, 6, "Note", nullptr, nullptr, DIALOG_OK,
                     const_cast<char *>("Hello"));
    // 2000 is well past the delay, yet the page stays while the dialog is open. Enter closes the
    // dialog, and the page may then leave by itself.
    events(2000);
    EXPECT_EQ(PAGEID_SPLASH, PAGE_GetID());
    key(BUT_ENTER);
    events(1200);
    EXPECT_EQ(PAGEID_MAIN, PAGE_GetID());
}

TEST_F(Framework, TelemetryStateTexts)
{
    char text[64] = "";
    // The result 0 goes with a text that gives the reason, with a line break inside it.
    EXPECT_EQ(0, PAGE_TelemStateCheck(text, sizeof text));  // no protocol loaded
    EXPECT_STREQ("Telemetry\nis not supported", text);
}

// ---------------------------------------------------------------------------
// Main page

using MainPage = PageTest;

TEST_F(MainPage, ShowsTheLayoutAndOnlyTheModelNameWithoutOne)
{
    EXPECT_EQ("Test" + std::string(20, ' '), row(0));
    for (int y = 1; y < LCD_ROWS; y++)
        EXPECT_EQ(std::string(24, ' '), row(y)) << y;

    add_elem(0, ELEM_BIGBOX, 9, 2, BOX_FIRST_TIMER);
    add_elem(1, ELEM_SMALLBOX, 2, 4, BOX_FIRST_CHANNEL);
    add_elem(2, ELEM_SMALLBOX, 2, 6, 0);  // no source: no widget
    add_elem(3, ELEM_BATTERY, 18, 0, 0);
    add_elem(4, ELEM_TXPOWER, 12, 0, 0);
    Model.tx_power = 6;
    // The elements were added after the page was built, so it is opened again to create their
    // widgets.
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    refresh();
    // The power text takes columns 12 to 16. The battery text is six cells wide from column 18, so
    // a voltage below 10 V begins with a space.
    EXPECT_EQ("Test        100mW  7.60V", row(0));
    EXPECT_EQ("         00:00          ", row(2));
    EXPECT_EQ("    0%                  ", row(4));
    EXPECT_EQ(std::string(24, ' '), row(6));
}

// A running timer redraws its box once a second and nothing else is redrawn.
TEST_F(MainPage, ATimerBoxIsRedrawnOncePerSecond)
{
    add_elem(0, ELEM_BIGBOX, 9, 2, BOX_FIRST_TIMER);
    add_elem(1, ELEM_SMALLBOX, 2, 4, BOX_FIRST_CHANNEL);
    add_elem(2, ELEM_BAR, 20, 3, 2);
    add_elem(3, ELEM_VTRIM, 22, 2, 1);
    add_elem(4, ELEM_BATTERY, 18, 0, 0);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    refresh();
    TIMER_StartStop(0);
    MainPageObjs &objs = PAGE_Objs<MainPageObjs>();
    int timer_draws = 0, other_draws = 0;
    for (int t = 0; t < 30; t++) {
        run(100);
        TIMER_Update();
        PAGE_Event();
        // The redraw requests are counted between PAGE_Event, which raises them, and refresh,
        // which draws and so settles them. Counting after refresh would miss them.
        timer_draws += GUI_ObjectNeedsRedraw(&objs.elem[0].label.header);
        for (int slot = 1; slot < 5; slot++)
            other_draws += GUI_ObjectNeedsRedraw(&objs.elem[slot].label.header);
        other_draws += GUI_ObjectNeedsRedraw(&objs.name.header);
        refresh();
    }
    // 30 steps of 100 ms make three seconds, hence three redraws and a final 00:03.
    EXPECT_EQ(3, timer_draws);
    EXPECT_EQ(0, other_draws);
    EXPECT_EQ("00:03", row(2).substr(9, 5));
}

TEST_F(MainPage, ACountdownBoxTurnsNegativeAtZero)
{
    Model.timer[0].type = TIMER_COUNTDOWN;
    Model.timer[0].timer = 1;
    // The timer is initialised again after its type and start value change, so that it begins from
    // the one second set here.
    TIMER_Init();
    add_elem(0, ELEM_SMALLBOX, 9, 2, BOX_FIRST_TIMER);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    refresh();
    EXPECT_EQ("         00:01          ", row(2));
    TIMER_StartStop(0);
    for (int t = 0; t < 15; t++) {
        run(100);
        TIMER_Update();
        PAGE_Event();
        refresh();
    }
    // 15 steps of 100 ms run half a second past zero. The seconds still read 00, so the minus sign
    // and the inverted style are what show the overrun; "]" is how inversion appears in the row
    // text.
    EXPECT_EQ(LABEL_INVERTED, PAGE_Objs<MainPageObjs>().elem[0].label.desc.style);
    EXPECT_EQ("]-00:00", row(2).substr(9, 7));
}

TEST_F(MainPage, TheBatteryLabel)
{
    add_elem(0, ELEM_BATTERY, 17, 0, 0);
    struct Case {
        uint32_t mv;
        const char *text;
    } cases[] = {{1000, "-.--V"}, {7450, " 7.45V"}, {12340, "12.34V"}};
    for (const Case &c : cases) {
        EMU_SetBatteryVoltage(c.mv);
        // Opening the page again reads the new voltage at once, without waiting for the next
        // periodic reading.
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        refresh();
        EXPECT_EQ(c.text, row(0).substr(17, strlen(c.text))) << c.mv;
    }
    // Below the alarm voltage it is inverted at the next reading.
    EMU_SetBatteryVoltage(6000);
    events(2100);
    EXPECT_EQ(LABEL_INVERTED, PAGE_Objs<MainPageObjs>().elem[0].label.desc.style);
    EXPECT_EQ("] 6.00V", row(0).substr(17, 7));
}

// A toggle on a two-position switch reads only that switch's positions:
// the third icon byte belongs to no position of it.
TEST_F(MainPage, TogglesReadOnlyTheirSwitchsPositions)
{
    add_elem(0, ELEM_TOGGLE, 4, 3, INP_GEAR0);
    // Each byte is the icon for one switch position, and 0 means no icon, so the label is hidden
    // in the first position and shows icon 5 in the second.
    Model.elements[0].extra[0] = 0;
    Model.elements[0].extra[1] = 5;
    Model.elements[0].extra[2] = 9;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    volatile int32_t *raw = MIXER_GetInputs();
    guiLabel &label = PAGE_Objs<MainPageObjs>().elem[0].label;
    struct Case {
        int32_t gear0, gear1, next;  // next: the source after the switch (AIL DR0)
        bool shown;
        intptr_t icon;
    } cases[] = {{10000, -10000, -10000, false, 0},
                 {-10000, 10000, -10000, true, 5},
                 {10000, -10000, 10000, false, 0}};
    for (const Case &c : cases) {
        raw[INP_GEAR0] = c.gear0;
        raw[INP_GEAR1] = c.gear1;
        // In the last case this neighbouring source is on. Reading three positions would pick icon
        // 9, while the correct result stays hidden.
        raw[INP_GEAR1 + 1] = c.next;
        PAGE_MainEvent();
        refresh();
        EXPECT_EQ(c.shown, !GUI_IsHidden(&label.header));
        if (c.shown) {
            // The label's data pointer carries the icon number itself, not an address, so it is
            // compared as an integer.
            EXPECT_EQ(c.icon, reinterpret_cast<intptr_t>(label.data));
        }
    }
}

TEST_F(MainPage, AModelIconTakesNoRoomOnTheCharacterScreen)
{
    elem e{};
    ELEM_SET(e, ELEM_MODELICO, 3, 3, 0);
    int32_t x, y, w, h;
    // The location is still reported as valid; just the size is zero. That lets the icon share row
    // 3 with the box below without covering its text.
    ASSERT_TRUE(GetWidgetLoc(e, &x, &y, &w, &h));
    EXPECT_EQ(0, w);
    EXPECT_EQ(0, h);
    add_elem(0, ELEM_SMALLBOX, 2, 3, BOX_FIRST_CHANNEL);
    add_elem(1, ELEM_MODELICO, 3, 3, 0);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    refresh();
    EXPECT_EQ("    0% ", row(3).substr(0, 7));
}

TEST_F(MainPage, ElementsAreFoundByGroup)
{
    add_elem(0, ELEM_SMALLBOX, 1, 1, 1);
    add_elem(1, ELEM_VTRIM, 1, 2, 1);
    add_elem(2, ELEM_BIGBOX, 1, 3, 1);
    add_elem(3, ELEM_HTRIM, 1, 4, 1);
    add_elem(5, ELEM_BIGBOX, 1, 5, 1);  // after the empty slot 4: not in the list
    // The search starts at the given slot, includes it, and matches by group: both box sizes form
    // one group and both trims another. So a search for a big box from slot 0 finds the small box
    // there.
    EXPECT_EQ(0, MAINPAGE_FindNextElem(ELEM_BIGBOX, 0));
    EXPECT_EQ(2, MAINPAGE_FindNextElem(ELEM_SMALLBOX, 1));
    // From slot 3 the search meets a trim and then the empty slot 4, which ends the list, so the
    // box in slot 5 is not found.
    EXPECT_EQ(-1, MAINPAGE_FindNextElem(ELEM_SMALLBOX, 3));
    EXPECT_EQ(3, MAINPAGE_FindNextElem(ELEM_VTRIM, 2));
    EXPECT_EQ(-1, MAINPAGE_FindNextElem(ELEM_TOGGLE, 0));
    int32_t w, h;
    GetElementSize(ELEM_HTRIM, &w, &h);
    EXPECT_EQ(11, w);
    EXPECT_EQ(1, h);
    elem e{};
    int32_t x, y;
    // A zeroed element and one of type 9 both yield no location, so callers must check the result
    // before using the coordinates.
    EXPECT_FALSE(GetWidgetLoc(e, &x, &y, &w, &h));
    ELEM_SET(e, 9, 1, 1, 0);
    EXPECT_FALSE(GetWidgetLoc(e, &x, &y, &w, &h));
}

TEST_F(MainPage, KeysStartAndResetTheTimersAndOpenTheMenu)
{
    add_elem(0, ELEM_SMALLBOX, 9, 2, BOX_FIRST_TIMER);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    key(BUT_RIGHT);
    for (int t = 0; t < 12; t++) {
        run(100);
        TIMER_Update();
        PAGE_Event();
    }
    // 12 steps of 100 ms should give about 1200, so the test asks for at least one full second
    // instead of an exact value.
    EXPECT_GE(TIMER_GetValue(0), 1000);
    key(BUT_RIGHT);  // stops
    // The timer is stopped before the reset, so the update that follows cannot add time and the
    // value must be exactly 0.
    key(BUT_LEFT);
    TIMER_Update();
    EXPECT_EQ(0, TIMER_GetValue(0));
    key(BUT_ENTER);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

}  // namespace
