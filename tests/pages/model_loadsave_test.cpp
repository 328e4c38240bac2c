// The file chooser over roots a scenario cannot ship: directories with more
// files than the list can count, and a model file that cannot be written.
#include <filesystem>

#include "config/model_file.h"
#include "pages/model_page.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/fixture_dir.h"

namespace {

// Tests the file chooser with real files: a test writes layouts, icons or models, opens the
// chooser with MODELPage_ShowLoadSave, and reads the list's record or presses keys. The failure
// cases block a write by putting a directory where the temporary file belongs, then check that the
// model in memory is kept. The return callback counts its calls in a static member that is not
// reset between tests, so a test that reads it must clear it first.
class LoadSaveTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        std::filesystem::create_directories("models");
        Transmitter.current_model = 1;
    }
    // The pattern must take the directory and then the number: "%s/l%03d.ini" with "layout" and 7
    // gives "layout/l007.ini". Numbers start at 0.
    static void files(const char *dir, const char *pattern, int count)
    {
        std::filesystem::create_directories(dir);
        for (int i = 0; i < count; i++) {
            char name[64];
            snprintf(name, sizeof name, pattern, dir, i);
            FixtureDir::write(name, "name=x\n");
        }
    }
    // Valid only while a listbox is selected, as the record is read as one without a check.
    static guiListbox *list() { return GUI_Record<guiListbox>(GUI_GetSelected()); }
    static void back(int8_t) { returned++; }
    static inline int returned;
    FixtureDir dir;
};

TEST_F(LoadSaveTest, EntriesStopAtWhatAByteCounts)
{
    // 250 layouts and 10 models: the models all stay, the layouts give way.
    files("layout", "%s/l%03d.ini", 250);
    // Writes model0 to model10. Removing model0 leaves the ten models 1 to 10.
    files("models", "%s/model%d.ini", 11);
    std::filesystem::remove("models/model0.ini");
    MODELPage_ShowLoadSave(LOADSAVE_LAYOUT, back);
    refresh();
    ASSERT_EQ(GUI_GetSelected()->type, KIND_LISTBOX);
    // 245 layouts and 10 models make 255, so five of the 250 layouts are left out. Callback
    // indexes start at 0 and the shown numbers at 1, so index 244 is the last layout.
    EXPECT_EQ(list()->entry_count, 255);
    EXPECT_EQ(std::string(list()->string_cb(244, nullptr)), "245: x");
    EXPECT_EQ(std::string(list()->string_cb(245, nullptr)), "246: x(M)") << "model 1 follows the layouts";
    EXPECT_EQ(std::string(list()->string_cb(254, nullptr)), "255: x(M)");
}

TEST_F(LoadSaveTest, IconsBeyondTheCountAreNotListedAndModelsStopAt200)
{
    files("modelico", "%s/i%03d.bmp", 300);
    MODELPage_ShowLoadSave(LOADSAVE_ICON, back);
    refresh();
    // More steps than there are entries, so the selection ends on the last one. With i000 as the
    // first icon, i253 is the 254th.
    key(BUT_RIGHT, 300);
    EXPECT_TRUE(shows(1, "i253.bmp")) << "Default and the first 254 icons by name";

    files("models", "%s/model%d.ini", 205);
    MODELPage_ShowLoadSave(LOADSAVE_LOAD, back);
    EXPECT_EQ(list()->entry_count, 200);
}

TEST_F(LoadSaveTest, ACopyThatCannotBeWrittenKeepsTheCurrentModel)
{
    files("models", "%s/model%d.ini", 4);
    // A directory where model 2's new text would be written first.
    std::filesystem::create_directories("models/model2.ini.tmp/x");
    snprintf(Model.name, sizeof Model.name, "%s", "Edited");
    returned = 0;
    MODELPage_ShowLoadSave(LOADSAVE_COPY, back);
    refresh();
    key(BUT_ENTER);
    EXPECT_EQ(returned, 0) << "no row chosen: Enter does nothing";
    // Nothing is chosen at first, so the first Down takes model 1 and the second model 2.
    key(BUT_DOWN, 2);
    key(BUT_ENTER);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(Transmitter.current_model, 1) << "model 2 was not written, so it is not loaded";
    EXPECT_STREQ(Model.name, "Edited");
    // The old file is intact because the new text goes to the temporary name first.
    EXPECT_EQ(FixtureDir::read("models/model2.ini"), "name=x\n");
    PAGE_ShowPendingWarning();
    EXPECT_TRUE(PAGE_DialogVisible()) << "the failed write is told";
}

}  // namespace

namespace {

TEST_F(LoadSaveTest, ALoadWhoseSaveFailsKeepsTheEditedModel)
{
    files("models", "%s/model%d.ini", 3);
    // Marks the blank model as saved before the name changes, so the edit is what counts as
    // unsaved.
    CONFIG_SetModelSaved();
    snprintf(Model.name, sizeof Model.name, "%s", "Edited");
    // Blocks the save of model 1, the current one, which has to succeed before another model may
    // be loaded.
    std::filesystem::create_directories("models/model1.ini.tmp/x");
    MODELPage_ShowLoadSave(LOADSAVE_LOAD, back);
    refresh();
    key(BUT_DOWN);
    key(BUT_ENTER);
    EXPECT_EQ(Transmitter.current_model, 1) << "model 2 is not loaded over the unsaved edits";
    EXPECT_STREQ(Model.name, "Edited");
    EXPECT_TRUE(CONFIG_IsModelChanged());
}

}  // namespace
