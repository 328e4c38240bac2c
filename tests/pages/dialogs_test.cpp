// The system dialogs on the page framework: warnings, the module list,
// one dialog at a time, the confirmations and what their answers change.
#include <gtest/gtest.h>

#include "config/model.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "tests/pages/page_fixture.h"

namespace {

// Opens the system dialogs through their PAGE_Show functions and answers them with DialogClose
// instead of keys: 1 is Ok, 0 is Cancel.
class DialogsTest : public PageTest {
protected:
    void TearDown() override
    {
        // Must come before the base TearDown, which sets objDIALOG to nullptr. Answer 0 leaves the
        // model as it is.
        if (objDIALOG)
            DialogClose(objDIALOG, 0);
        PageTest::TearDown();
    }
    // The dialog's message rows, trimmed of the frame.
    static std::string message_row(int y) { return row(y, 3, 18); }
};

TEST_F(DialogsTest, WarningShowsItsMessageAndASecondOneWaits)
{
    PAGE_ShowLowBattDialog();
    refresh();
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_TRUE(shows(4, "Battery too low,"));
    EXPECT_TRUE(shows(5, "can't save!"));
    PAGE_ShowInvalidModule();  // not shown over the first
    refresh();
    EXPECT_TRUE(shows(4, "Battery too low,"));
    DialogClose(objDIALOG, 1);
    // The second warning was dropped, not queued: nothing is open now, and it has to be asked for
    // again.
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowInvalidModule();
    refresh();
    EXPECT_TRUE(shows(4, "Bad/missing"));
}

TEST_F(DialogsTest, ModuleDialogNamesTheFirstMissingModuleOrTheSwitch)
{
    struct Case {
        // One entry per module, nullptr where there is nothing to report. One name is shown alone,
        // several as the first with " ...", but a name in the last entry, the switch, is shown in
        // place of the others.
        const char *names[5];
        const char *line;
    } cases[] = {
        {{nullptr, "A7105", nullptr, nullptr, nullptr}, " A7105"},
        {{"CYRF6936", nullptr, "CC2500", nullptr, nullptr}, " CYRF6936 ..."},
        {{"CYRF6936", nullptr, nullptr, nullptr, "MultiMod"}, "MultiMod"},
    };
    for (const Case &c : cases) {
        PAGE_ShowModuleDialog(c.names);
        refresh();
        EXPECT_TRUE(shows(4, "Missing Modules:")) << c.line;
        EXPECT_TRUE(shows(5, c.line)) << c.line;
        // The next case needs this, as a dialog is not shown over an open one.
        DialogClose(objDIALOG, 1);
    }
}

TEST_F(DialogsTest, WarningTextIsCutTo63Characters)
{
    const std::string long_text(100, 'x');
    // 63 of the 100 characters are kept, and the text still ends in a terminator, on which strlen
    // relies.
    PAGE_ShowWarning(nullptr, long_text.c_str());
    EXPECT_EQ(strlen(gui_objs.dialog.text), 63u);
}

TEST_F(DialogsTest, StandardMixerResetOnlyOnOk)
{
    // Marker values: still there after Cancel, and the limit gone after Ok.
    Model.mixers[0].src = 3;
    Model.limits[0].max = 120;
    PAGE_ShowInvalidStandardMixerDialog(nullptr);
    refresh();
    EXPECT_TRUE(shows(4, "Model needs reset"));
    DialogClose(objDIALOG, 0);  // Cancel
    EXPECT_EQ(Model.mixers[0].src, 3);
    EXPECT_EQ(Model.limits[0].max, 120);
    PAGE_ShowInvalidStandardMixerDialog(nullptr);
    // Answered without a refresh; the reset does not depend on the dialog having been drawn.
    DialogClose(objDIALOG, 1);
    EXPECT_NE(Model.limits[0].max, 120);  // cleared, then the template's limits
}

TEST_F(DialogsTest, PermanentTimerResetConfirmation)
{
    Model.timer[1].val = 123456;
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    refresh();
    // Timers are counted from 0 in the model and from 1 on the screen, so index 1 is "timer 2".
    EXPECT_TRUE(shows(6, "permanent timer 2?"));
    DialogClose(objDIALOG, 0);
    EXPECT_EQ(Model.timer[1].val, 123456);
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    DialogClose(objDIALOG, 1);
    EXPECT_EQ(Model.timer[1].val, 0);
}

TEST_F(DialogsTest, APageRebuildForgetsTheDialog)
{
    PAGE_ShowInvalidModule();
    // Stops the test here if no dialog opened, since the checks below would then pass without
    // proving anything.
    ASSERT_TRUE(PAGE_DialogVisible());
    PAGE_RemoveAllObjects();
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowLowBattDialog();  // a new one can open
    EXPECT_TRUE(PAGE_DialogVisible());
}

// The critical-battery warning is held while another dialog is open and
// shows once it closes; a page rebuild that drops it before its "Ok" does
// not lose it; after the "Ok" it is gone.
TEST_F(DialogsTest, TheLowBatteryWarningIsHeldUntilItsOk)
{
    PAGE_ShowInvalidModule();
    PAGE_ShowLowBattDialog();
    PAGE_ShowPendingWarning();
    refresh();
    EXPECT_TRUE(shows(4, "Bad/missing"));
    DialogClose(objDIALOG, 1);
    PAGE_ShowPendingWarning();
    refresh();
    EXPECT_TRUE(shows(4, "Battery too low,"));

    PAGE_RemoveAllObjects();
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowPendingWarning();
    refresh();
    EXPECT_TRUE(shows(4, "Battery too low,")) << "a rebuild dropped it";

    DialogClose(objDIALOG, 1);
    PAGE_ShowPendingWarning();
    EXPECT_FALSE(PAGE_DialogVisible());
}

}  // namespace
