// The object list, the refresh engine, selection and the navigation keys.
#include <string>
#include <vector>

#include "tests/gui/gui_fixture.h"

namespace {

// Callback calls as text, so that one comparison checks their number, order and data.
std::vector<std::string> events;

void log_press(GuiObj *, const void *data)
{
    // The data is the last argument of GUI_CreateButton, here the caption. It must be a C string,
    // so a button created with null data needs another callback.
    events.push_back(std::string("press ") + static_cast<const char *>(data));
}

void log_label_press(GuiObj *, int8_t press_type, const void *data)
{
    events.push_back(std::string("label ") + static_cast<const char *>(data) + " " +
                     std::to_string(press_type));
}

GuiObj *notified;
int notify_count;
// A null object reports a cleared selection. Since notified also starts as null, notify_count is
// what tells such a call from none.
void notify(GuiObj *obj)
{
    notified = obj;
    notify_count++;
}

int draws;
// A label asks for its text when it is drawn, so counting these calls counts the draws.
const char *counting_text(GuiObj *, const void *data)
{
    draws++;
    return static_cast<const char *>(data);
}

int list_length()
{
    int n = 0;
    // The limit turns a cycle in the list into a wrong count instead of a test that hangs.
    for (GuiObj *obj = objHEAD; obj && n < 100; obj = obj->next)
        n++;
    return n;
}

class GuiObjectTest : public GuiTest {
protected:
    void SetUp() override
    {
        // Runs first, so that calls which its cleaning up may cause are wiped from the counters
        // below.
        GuiTest::SetUp();
        events.clear();
        notified = nullptr;
        notify_count = 0;
        draws = 0;
    }
    // Linked into the object list by address; the base TearDown unlinks them before the members
    // are destroyed.
    guiButton a{}, b{}, c{}, d{};
    guiLabel l1{}, l2{}, l3{};
    guiDialog dialog{};

    // Buttons A, B, C on rows 1, 4 and 7.
    void three_buttons()
    {
        GUI_CreateButton(&a, 2, 1, BUTTON_TYPE_PLAIN, nullptr, log_press, "A");
        GUI_CreateButton(&b, 2, 4, BUTTON_TYPE_PLAIN, nullptr, log_press, "B");
        GUI_CreateButton(&c, 2, 7, BUTTON_TYPE_PLAIN, nullptr, log_press, "C");
    }
    // A modal dialog record over (x, y, w, h) as the dialog module links it.
    void open_dialog(int32_t x, int32_t y, int32_t w, int32_t h)
    {
        // The record is filled by hand, so there are no buttons and no default one; a test that
        // needs them adds them after this call.
        dialog = {};
        dialog.header.box = {x, y, w, h};
        dialog.header.type = KIND_DIALOG;
        dialog.header.flags = OBJ_MODAL;
        dialog.data = const_cast<char *>("");
        connect_object(&dialog.header);
        objDIALOG = &dialog.header;
        // From here the navigation keys serve the dialog; removing the dialog gives them back to
        // the page.
        GUI_HandleModalButtons(1);
    }
};

TEST_F(GuiObjectTest, DownAndUpSkipHiddenAndUnselectableObjectsAndWrapAround)
{
    three_buttons();
    // A label without a press callback cannot be selected, so the arrows must pass it.
    GUI_CreateLabelBox(&l1, 10, 1, 0, 0, nullptr, nullptr, nullptr, "plain text");
    GUI_CreateButton(&d, 2, 9, BUTTON_TYPE_PLAIN, nullptr, log_press, "D");
    GUI_SetHidden(&b.header, true);
    GUI_SetSelectable(&c.header, false);

    struct Step {
        unsigned key;
        GuiObj *selected;
    } steps[] = {
        {BUT_DOWN, &a.header},  // nothing selected yet: the first
        {BUT_DOWN, &d.header},  // B hidden, C and the label not selectable
        {BUT_DOWN, &a.header},  // wraps to the top
        {BUT_UP, &d.header},    // wraps to the bottom
        {BUT_UP, &a.header},
    };
    for (const Step &s : steps) {
        key(s.key);
        EXPECT_EQ(GUI_GetSelected(), s.selected) << "after key " << s.key;
    }
    // With A, B hidden and C: Down from A selects C, Down from C wraps to A.
    GUI_SetSelectable(&c.header, true);
    // Leaves A and C as the only candidates, as B is still hidden.
    GUI_SetHidden(&d.header, true);
    EXPECT_EQ(GUI_GetNextSelectable(&a.header), &c.header);
    EXPECT_EQ(GUI_GetNextSelectable(&c.header), &a.header);
    EXPECT_EQ(GUI_GetPrevSelectable(&a.header), &c.header);
}

TEST_F(GuiObjectTest, UpWithNothingSelectedSelectsTheFirstObject)
{
    three_buttons();
    // If this were treated as a step back from the top it would wrap to C; without a selection Up
    // begins at the first object, just as Down does.
    key(BUT_UP);
    EXPECT_EQ(GUI_GetSelected(), &a.header);
}

TEST_F(GuiObjectTest, TheOnlySelectableObjectStaysSelected)
{
    GUI_CreateButton(&a, 2, 1, BUTTON_TYPE_PLAIN, nullptr, log_press, "A");
    GUI_SetSelected(&a.header);
    // The search goes round the list and has to end at the object it started from, neither
    // returning null nor running on.
    EXPECT_EQ(GUI_GetNextSelectable(&a.header), &a.header);
    EXPECT_EQ(GUI_GetPrevSelectable(&a.header), &a.header);
    key(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &a.header);
}

TEST_F(GuiObjectTest, ExitClearsTheSelectionAndItsMarker)
{
    three_buttons();
    GUI_SelectionNotify(notify);
    key(BUT_DOWN);
    EXPECT_EQ(notified, &a.header);
    GUI_RefreshScreen();
    EXPECT_EQ(row(1, 2, 2), "]A");

    key(BUT_EXIT);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_EQ(notified, nullptr);
    // One call for the selection by Down and one for its clearing by Exit.
    EXPECT_EQ(notify_count, 2);
    GUI_RefreshScreen();
    // Without the marker the text moves back to the button's own column 2, and column 3, where the
    // A stood, is blanked.
    EXPECT_EQ(row(1, 2, 2), "A ");

    // Without a selection Exit does nothing.
    key(BUT_EXIT);
    EXPECT_EQ(notify_count, 2);
}

TEST_F(GuiObjectTest, ExitPressIsConsumedWheneverTheListIsNotEmpty)
{
    int behind = 0;
    button_action after{};
    // Registered after the toolkit's handlers, which SetUp installs, so it gets a press only when
    // they let it pass.
    BUTTON_RegisterCallback(
        &after, BUTTON_Mask(BUT_EXIT), BUTTON_PRESS,
        [](uint32_t, uint8_t, void *data) -> unsigned {
            ++*static_cast<int *>(data);
            return 1;
        },
        &behind);
    key(BUT_EXIT);
    EXPECT_EQ(behind, 1) << "empty screen: the key goes on";
    three_buttons();
    // Nothing is selected, so Exit has no effect on the page, yet the press still must not go on.
    key(BUT_EXIT);
    EXPECT_EQ(behind, 1) << "objects on the screen: the toolkit takes the press";
    // The record and the counter live on this stack frame, so they have to leave the button chain
    // before the test returns. The checks above are EXPECTs, which do not return early.
    BUTTON_UnregisterCallback(&after);
}

TEST_F(GuiObjectTest, EnterPressesTheSelectedButtonAndItsReleaseRunsTheCallbackOnce)
{
    three_buttons();
    GUI_SetSelected(&b.header);
    GUI_RefreshScreen();
    // Pressed without a release, to look at the state in between: the button is touched and due
    // for a redraw, but the callback waits for the release.
    down(BUT_ENTER);
    EXPECT_EQ(objTOUCHED, &b.header);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&b.header));
    EXPECT_TRUE(events.empty());
    run(100);
    up(BUT_ENTER);
    EXPECT_EQ(events, std::vector<std::string>{"press B"});
    EXPECT_EQ(objTOUCHED, nullptr);
    // A long press of Enter does not press again.
    down(BUT_ENTER);
    // Held for 800 ms, Enter must add one entry to the list and not one for each repeat.
    run(800);
    up(BUT_ENTER);
    EXPECT_EQ(events, (std::vector<std::string>{"press B", "press B"}));
}

TEST_F(GuiObjectTest, EnterOnAPressableLabelReportsPressAndRelease)
{
    // The press callback makes this label selectable. Unlike a button's, it runs twice for one
    // key: with 0 on the press and -1 on the release.
    GUI_CreateLabelBox(&l1, 2, 2, 5, 1, nullptr, nullptr, log_label_press, "L");
    GUI_SetSelected(&l1.header);
    key(BUT_ENTER);
    EXPECT_EQ(events, (std::vector<std::string>{"label L 0", "label L -1"}));
}

TEST_F(GuiObjectTest, ARefreshDrawsOnlyWhatChanged)
{
    GUI_CreateLabelBox(&l1, 0, 0, 0, 0, nullptr, counting_text, nullptr, "one");
    GUI_CreateLabelBox(&l2, 0, 1, 0, 0, nullptr, counting_text, nullptr, "two");
    GUI_RefreshScreen();
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(row(0, 0, 4), "one ");
    GUI_RefreshScreen();
    EXPECT_EQ(draws, 2);
    // Marks one label, so the count goes from 2 to 3; marking all objects below adds both and
    // gives 5.
    GUI_Redraw(&l2);
    GUI_RefreshScreen();
    EXPECT_EQ(draws, 3);
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    EXPECT_EQ(draws, 5);
}

TEST_F(GuiObjectTest, AHiddenObjectIsErasedOnceAndNotDrawn)
{
    GUI_CreateLabelBox(&l1, 3, 2, 6, 1, nullptr, counting_text, nullptr, "HELLO");
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 3, 6), "HELLO ");
    GUI_SetHidden(&l1.header, true);
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 3, 6), "      ");
    EXPECT_EQ(draws, 1);
    // Something else draws there now; the hidden label leaves it alone.
    LCD_PrintStringXY(3, 2, "xxxxxx");
    GUI_RefreshScreen();
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 3, 6), "xxxxxx");
    EXPECT_EQ(draws, 1);
    GUI_SetHidden(&l1.header, false);
    GUI_RefreshScreen();
    // The sixth cell held an 'x' and is blank now: the label fills its whole box of 6, not just
    // the five letters.
    EXPECT_EQ(row(2, 3, 6), "HELLO ");
}

TEST_F(GuiObjectTest, RemovingAnObjectRepaintsTheWholeScreen)
{
    three_buttons();
    GUI_RefreshScreen();
    // Written over the finished page. No object stands on row 0, so only a repaint of the whole
    // screen can clear it.
    fill_screen('x');
    GUI_RemoveObj(&b.header);
    // Removal only records which repaint is due; the drawing is left to the next refresh.
    EXPECT_EQ(FullRedraw, REDRAW_IF_NOT_MODAL);
    GUI_RefreshScreen();
    EXPECT_EQ(row(0), std::string(24, ' '));
    EXPECT_EQ(row(1, 0, 4), "  A ");
    EXPECT_EQ(row(4, 0, 4), "    ");
    EXPECT_EQ(row(7, 0, 4), "  C ");

    // The last object: a repaint whatever is modal.
    GUI_RemoveObj(&a.header);
    GUI_RemoveObj(&c.header);
    EXPECT_EQ(FullRedraw, REDRAW_EVERYTHING);
    EXPECT_TRUE(GUI_IsEmpty());
}

TEST_F(GuiObjectTest, RemovingAnObjectClearsEveryPointerToIt)
{
    three_buttons();
    GUI_SetSelected(&a.header);
    // Set by hand, so that every pointer checked below leads to the object when it is removed.
    objTOUCHED = &a.header;
    previous_selected_obj = &a.header;
    objModalButton = &a.header;
    GUI_RemoveObj(&a.header);
    EXPECT_EQ(objSELECTED, nullptr);
    EXPECT_EQ(objTOUCHED, nullptr);
    EXPECT_EQ(previous_selected_obj, nullptr);
    EXPECT_EQ(objModalButton, nullptr);
    EXPECT_FALSE(a.header.flags & OBJ_USED);
    EXPECT_EQ(list_length(), 2);
    // Removing it again (not in the list) changes nothing.
    GUI_RemoveObj(&a.header);
    EXPECT_EQ(list_length(), 2);
}

TEST_F(GuiObjectTest, RemoveHierObjectsRemovesTheObjectAndEverythingAfterIt)
{
    three_buttons();
    GUI_CreateButton(&d, 2, 9, BUTTON_TYPE_PLAIN, nullptr, log_press, "D");
    // Draws what is pending, so that the value of FullRedraw below comes from the removal.
    GUI_DrawScreen();
    // The list is in order of creation, so removing from C on takes D along and leaves A and B.
    GUI_RemoveHierObjects(&c.header);
    EXPECT_EQ(list_length(), 2);
    EXPECT_EQ(b.header.next, nullptr);
    EXPECT_EQ(FullRedraw, REDRAW_IF_NOT_MODAL);
    GUI_RemoveHierObjects(&a.header);
    EXPECT_TRUE(GUI_IsEmpty());
    EXPECT_EQ(FullRedraw, REDRAW_EVERYTHING);
}

TEST_F(GuiObjectTest, LinkingAnObjectTwiceKeepsTheListACleanLine)
{
    three_buttons();
    connect_object(&b.header);  // again: moves to the end, no cycle
    EXPECT_EQ(list_length(), 3);
    EXPECT_EQ(objHEAD, &a.header);
    EXPECT_EQ(a.header.next, &c.header);
    EXPECT_EQ(c.header.next, &b.header);

    // A creator on a record still linked, with stale flags in it.
    GUI_SetHidden(&a.header, true);
    // A leftover from earlier use. The creator has to set the flags afresh, for with this one kept
    // GUI_IsModal would report the button, and with the hidden state kept it would not be drawn.
    a.header.flags |= OBJ_MODAL;
    GUI_CreateButton(&a, 5, 5, BUTTON_TYPE_PLAIN, nullptr, log_press, "A2");
    EXPECT_EQ(list_length(), 3);
    EXPECT_EQ(a.header.flags, OBJ_USED | OBJ_DIRTY | OBJ_TRANSPARENT | OBJ_SELECTABLE);
    EXPECT_EQ(GUI_IsModal(), nullptr);
}

TEST_F(GuiObjectTest, ATouchReleaseWhoseCallbackChangesThePageLeavesTheNewPageAlone)
{
    // The toolkit takes a plain function pointer, so the lambda cannot capture anything and
    // reaches the label through a static.
    static guiLabel *next_page;
    next_page = &l1;
    GUI_CreateButton(
        &a, 2, 1, BUTTON_TYPE_PLAIN, nullptr,
        [](GuiObj *, const void *) {
            // Unlinks the very button whose release is being handled, so the toolkit must not go
            // on working with it after the callback returns.
            GUI_RemoveAllObjects();
            // The new page reuses the button's storage.
            GUI_CreateLabelBox(next_page, 0, 0, 0, 0, nullptr, nullptr, nullptr, "new page");
            GUI_DrawScreen();
        },
        nullptr);
    GUI_SetSelected(&a.header);
    key(BUT_ENTER);
    EXPECT_EQ(objHEAD, &l1.header);
    EXPECT_EQ(objTOUCHED, nullptr);
    // The callback has drawn the page already; a dirty label here would mean that the release code
    // marked an object of the new page.
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&l1.header));
    EXPECT_EQ(row(0, 0, 8), "new page");
}

TEST_F(GuiObjectTest, ASecondTouchWhileAnObjectIsTouchedIsIgnored)
{
    three_buttons();
    GuiPoint on_a = {2, 1}, on_b = {2, 4};
    EXPECT_EQ(GUI_CheckTouch(&on_a, 0), 1u);
    EXPECT_EQ(objTOUCHED, &a.header);
    // Refused with 0 while A is held. The release then presses A, and B gets no event.
    EXPECT_EQ(GUI_CheckTouch(&on_b, 0), 0u);
    EXPECT_EQ(objTOUCHED, &a.header);
    GUI_TouchRelease();
    EXPECT_EQ(events, std::vector<std::string>{"press A"});
}

TEST_F(GuiObjectTest, ClosingADialogRepairsWhatItCoveredAndEveryLabel)
{
    GUI_CreateLabelBox(&l1, 2, 3, 0, 0, nullptr, counting_text, nullptr, "under");
    GUI_CreateLabelBox(&l2, 0, 11, 0, 0, nullptr, counting_text, nullptr, "far label");
    GUI_CreateButton(&a, 20, 0, BUTTON_TYPE_PLAIN, nullptr, log_press, "F");  // outside the dialog
    GUI_RefreshScreen();
    EXPECT_EQ(draws, 2);

    // Covers columns 1 to 10 and rows 2 to 5: the label at (2, 3) is under it, the label on row 11
    // and the button are not.
    open_dialog(1, 2, 10, 4);
    EXPECT_EQ(GUI_IsModal(), &dialog.header);
    GUI_RefreshScreen();
    // The dialog's frame and text cover the area.
    for (int y = 2; y < 6; y++)
        LCD_PrintStringXY(1, y, "##########");
    // While it is open, objects before it are not redrawn.
    GUI_Redraw(&l1);
    GUI_RefreshScreen();
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(row(3, 2, 5), "#####");

    GUI_RemoveObj(&dialog.header);
    EXPECT_EQ(objDIALOG, nullptr);
    EXPECT_EQ(FullRedraw, REDRAW_NONE) << "the dialog's area is repaired, not the whole screen";
    // The button lies outside the dialog; with its flag off it is not due for drawing in the
    // refresh checked below.
    a.header.flags &= static_cast<uint8_t>(~OBJ_DIRTY);
    LCD_PrintStringXY(20, 1, "z");  // outside: must stay
    GUI_RefreshScreen();
    EXPECT_EQ(row(2, 1, 10), std::string(10, ' '));
    EXPECT_EQ(row(3, 1, 10), " under    ");
    EXPECT_EQ(row(5, 1, 10), std::string(10, ' '));
    // The count was still 2 while the dialog was open; one more draw for each of the two labels
    // gives 4.
    EXPECT_EQ(draws, 4) << "the covered label and the far one";
    EXPECT_EQ(cell(20, 1), 'z');
}

TEST_F(GuiObjectTest, ADialogsKeysGoToItsButtons)
{
    GUI_CreateButton(&a, 2, 1, BUTTON_TYPE_PLAIN, nullptr, log_press, "page");
    GUI_SetSelected(&a.header);
    open_dialog(1, 2, 20, 6);
    // Created after the dialog, these two follow it in the list. That makes them the dialog's: the
    // arrows stay among them, and they go when it is removed.
    GUI_CreateButton(&b, 4, 6, BUTTON_TYPE_PLAIN, nullptr, log_press, "ok");
    GUI_CreateButton(&c, 12, 6, BUTTON_TYPE_PLAIN, nullptr, log_press, "cancel");
    // Done by hand here: the page's selection is kept aside, and "cancel" becomes both the
    // selected button and the one that Exit presses.
    previous_selected_obj = objSELECTED;
    objSELECTED = &c.header;
    objModalButton = &c.header;

    key(BUT_UP);
    EXPECT_EQ(GUI_GetSelected(), &b.header) << "Up moves among the dialog's buttons";
    key(BUT_UP);
    EXPECT_EQ(GUI_GetSelected(), &c.header) << "and wraps inside the dialog";
    key(BUT_ENTER);
    EXPECT_EQ(events, std::vector<std::string>{"press cancel"});
    key(BUT_DOWN);
    EXPECT_EQ(GUI_GetSelected(), &b.header);
    // "ok" is selected now, but Exit presses the button in objModalButton, so "press cancel" comes
    // a second time.
    key(BUT_EXIT);
    EXPECT_EQ(events, (std::vector<std::string>{"press cancel", "press cancel"}))
        << "Exit: the default button";
    key(BUT_LEFT);
    EXPECT_EQ(events.size(), 2u);

    // Removing the dialog takes its buttons along and restores the keys.
    GUI_RemoveObj(&dialog.header);
    // Only the page's button is left.
    EXPECT_EQ(list_length(), 1);
    EXPECT_EQ(objModalButton, nullptr);
    EXPECT_EQ(GUI_IsModal(), nullptr);
    GUI_SetSelected(&a.header);
    key(BUT_ENTER);
    EXPECT_EQ(events.back(), "press page");
}

TEST_F(GuiObjectTest, ObjectsOffTheScreenAreClippedNotWrapped)
{
    GUI_CreateLabelBox(&l1, -3, 0, 0, 0, nullptr, nullptr, nullptr, "ABCDEF");
    GUI_CreateLabelBox(&l2, 21, 1, 0, 0, nullptr, nullptr, nullptr, "GHIJKL");
    GUI_CreateLabelBox(&l3, 0, 12, 0, 0, nullptr, nullptr, nullptr, "below");
    // Dots in every cell, so that text wrapped onto another row or column would show.
    fill_screen('.');
    GUI_RefreshScreen();
    // From x = -3 the letters A to C fall off the left side. The dot in column 3 is gone, so the
    // label blanked that cell too.
    EXPECT_EQ(row(0, 0, 5), "DEF .");
    // Columns 21 to 23 take G, H and I; the rest is cut off and does not appear on row 2.
    EXPECT_EQ(row(1, 20, 4), ".GHI");
    EXPECT_EQ(row(2, 0, 3), "...");
    // -5 + 7 = 2, so just columns 0 and 1 of rows 0 and 1 are cleared.
    GUI_DrawBackground(-5, -5, 7, 7);
    EXPECT_EQ(row(1, 0, 3), "  .");
    GUI_DrawBackground(23, 11, 100000, 100000);
    EXPECT_EQ(row(11, 22, 2), ". ");
    // Here x + w does not fit in an int32_t, and in the next call it is -1, left of the screen.
    // Nothing is compared afterwards; the calls only have to return.
    GUI_DrawBackground(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX);
    GUI_DrawBackground(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
}

}  // namespace
