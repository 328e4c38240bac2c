// The page kit's rows: a table bound to a record's fields, stepped by the
// keys, storing only on a key step, in a scrollable list.
#include <gtest/gtest.h>

#include "pages/page_rows.h"
#include "pages/page_storage.h"
#include "tests/gui/gui_fixture.h"

namespace {

// Exercises the row kit with one table that covers its features: plain fields, scaled and named
// values, own get and set functions, step rules, bounds and buttons. The list is bound to a
// Settings record in the fixture, so keys write straight into it and the hooks count changes and
// presses in globals. A test that alters the record itself has to refresh the row or redraw before
// the screen or the row's rules follow. Some fields serve two rows: mode is behind Mode and Pick,
// colour behind Colour and Odd, and the flag bit behind Bit and Shown.
struct Settings {
    uint8_t mode;
    uint8_t flags;
    uint16_t volts;  // mV
    uint32_t delay;  // ms, edited in s
    int8_t trim;
    uint8_t colour;
    uint8_t even;
};

constexpr const char *colours[] = {"Red", "Green", "Blue"};
int changes;
int32_t last_change;
int presses;

void count_change(void *, int32_t value)
{
    changes++;
    last_change = value;
}
// Works in whole numbers: 6600 gives 6600 / 1000 = 6 and 660 % 100 = 60, so "6.60V".
const char *volts_text(char *buffer, int32_t mv)
{
    snprintf(buffer, PAGE_ROW_TEXT, "%d.%02dV", mv / 1000, mv / 10 % 100);
    return buffer;
}
int32_t get_bit(const void *record)
{
    // Flags is eight bits wide, so the shift leaves 0 or 1, matching the row's range.
    return static_cast<const Settings *>(record)->flags >> 7;
}
void set_bit(void *record, int32_t on)
{
    auto *s = static_cast<Settings *>(record);
    // Keeps the lower seven bits: 0x01 switched on becomes 0x81.
    s->flags = static_cast<uint8_t>((s->flags & 0x7F) | (on ? 0x80 : 0));
}
bool delay_set(const void *record)
{
    return static_cast<const Settings *>(record)->delay != 0;
}
void press(GuiObj *, void *)
{
    presses++;
}
// Steps over the odd numbers, and stops at 6.
int32_t next_even(int32_t value, int8_t direction)
{
    int32_t next = value + (direction > 0 ? 2 : -2);
    // Returning the value unchanged is how the rule says stop: from 6, Right would give 8, so 6
    // comes back and the row reports no change.
    return next < 0 || next > 6 ? value : next;
}
const char *bit_text(char *, int32_t on)
{
    // Returns fixed texts and leaves the buffer unused, which a text function may do.
    return on ? "Bit on" : "Bit off";
}
// Takes odd values only; the range is the trim's -10..10 mirrored to 0..|trim|.
int32_t get_odd(const void *record)
{
    return static_cast<const Settings *>(record)->colour;
}
void set_odd(void *record, int32_t value)
{
    // An even value is dropped without notice, so the row has to read the field again to show what
    // was really kept.
    if (value % 2)
        static_cast<Settings *>(record)->colour = static_cast<uint8_t>(value);
}
void trim_bounds(const void *record, int32_t *min, int32_t *max)
{
    // Widened to int so that negating the lowest int8_t value does not overflow. A trim of -3
    // gives the range 0 to 3.
    int trim = static_cast<const Settings *>(record)->trim;
    *min = 0;
    *max = trim < 0 ? -trim : trim;
}
bool mode_is_two(const void *record)
{
    return static_cast<const Settings *>(record)->mode == 2;
}

// The order matters, as tests use fixed indexes and screen lines: shown[3] is Trim, shown[8] is
// Shown and shown[9] is Pick. The "Timing" title takes a line too, so rows from Delay on sit one
// line lower than their place in the table.
constexpr PageRow rows[] = {
    {.label = "Mode",
     .field = PAGE_ROW_FIELD(Settings, FIELD_U8, mode),
     .min = 1,
     .max = 4,
     .format = "Mode %d",
     .changed = count_change},
    {.label = "Volts",
     .field = PAGE_ROW_FIELD(Settings, FIELD_U16, volts),
     .min = 3300,
     .max = 9000,
     .step = 10,
     .large_step = 500,
     .text = volts_text},
    {.label = "Delay",
     .title = "Timing",
     .field = PAGE_ROW_FIELD(Settings, FIELD_U32, delay),
     .min = 0,
     .max = 60,
     .step = 5,
     .large_step = 30,
     .scale = 1000,
     .zero_text = "Off"},
    {.label = "Trim",
     .field = PAGE_ROW_FIELD(Settings, FIELD_S8, trim),
     .min = -10,
     .max = 10,
     .enabled = delay_set},
    {.label = "Colour", .field = PAGE_ROW_NAMED(Settings, colour, colours), .min = 0, .max = 2},
    {.label = "Bit", .min = 0, .max = 1, .get = get_bit, .set = set_bit},
    {.label = "Action", .button = "Go", .press = press},
    {.label = "Even",
     .field = PAGE_ROW_FIELD(Settings, FIELD_U8, even),
     .changed = count_change,
     .select = next_even},
    {.label = "Shown", .button = "-", .text = bit_text, .get = get_bit, .press = press},
    {.label = "Pick",
     .field = PAGE_ROW_FIELD(Settings, FIELD_U8, mode),
     .min = 1,
     .max = 4,
     .press = press,
     .pressable = mode_is_two},
    {.label = "Odd", .min = 0, .max = 9, .get = get_odd, .set = set_odd, .bounds = trim_bounds},
};

// Kept in page storage. The arrays must hold the table's eleven rows and its one title.
struct RowPage {
    PageRowList list;
    PageRowObjs shown[11];
    guiLabel titles[1];
};

class PageRowTest : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Display.textsel.font_color = 0xFFFF;
        changes = presses = 0;
        // Mode 2, 6.60 V, a delay of 10 s and colour 1, "Green". The low flag bit is set so that a
        // test can see it survive a change of the top bit.
        settings = Settings{2, 0x01, 6600, 10000, 0, 1, 0};
        // The storage is shared by pages, so it is cleared before the list is built in it.
        objs = &PAGE_Objs<RowPage>();
        *objs = RowPage{};
        PAGE_CreateRowList(&objs->list, 0, 1, LCD_COLUMNS, 11, rows, PAGE_ROW_LAYOUT, &settings, objs->shown,
                           objs->titles, 1);
        refresh();
    }
    // Moves the selection to the row whose label is `label`.
    void select(const char *label)
    {
        // Twelve steps are enough for eleven rows, and the limit makes a wrong label fail instead
        // of looping forever.
        for (int i = 0; i < 12 && !selected_is(label); i++)
            key(BUT_DOWN);
        ASSERT_TRUE(selected_is(label)) << label;
    }
    bool selected_is(const char *label)
    {
        // Entries without a row are skipped, as they have no label to compare.
        for (PageRowObjs &r : objs->shown)
            if (r.row && !strcmp(r.row->label, label))
                return objSELECTED == PAGE_RowObj(&r);
        return false;
    }
    static std::string value(int y) { return row(y, 14, 8); }
    Settings settings{};
    RowPage *objs = nullptr;
};

TEST_F(PageRowTest, RowsShowTheirFieldsWithTitlesNamesAndTexts)
{
    EXPECT_EQ(row(1, 0, 13).substr(0, 4), "Mode");
    EXPECT_NE(value(1).find("Mode 2"), std::string::npos);
    EXPECT_NE(value(2).find("6.60V"), std::string::npos);
    EXPECT_NE(row(3).find("Timing"), std::string::npos) << "the title takes its own line";
    EXPECT_NE(value(4).find("10"), std::string::npos) << "ms shown in s";
    EXPECT_NE(value(6).find("Green"), std::string::npos);
    EXPECT_NE(value(7).find("0"), std::string::npos);
    EXPECT_NE(value(8).find("Go"), std::string::npos);
}

TEST_F(PageRowTest, OnlyAKeyStepStores)
{
    // A value out of its range shows as it is and stays in the record.
    settings.mode = 7;
    settings.volts = 100;
    // The fields were changed behind the list's back, so the screen needs a redraw. Drawing must
    // not correct them.
    GUI_RedrawAllObjects();
    refresh();
    EXPECT_NE(value(1).find("Mode 7"), std::string::npos);
    EXPECT_EQ(settings.mode, 7);
    EXPECT_EQ(settings.volts, 100);
    EXPECT_EQ(changes, 0);
    // The first step brings it into range, and only then is it stored.
    select("Mode");
    // One step down from 7 would be 6, which is still above the maximum, so the value is clamped
    // to 4.
    key(BUT_LEFT);
    EXPECT_EQ(settings.mode, 4);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(last_change, 4);
}

TEST_F(PageRowTest, StepsClampAndCallTheHookOnlyOnAChange)
{
    select("Mode");
    key(BUT_RIGHT, 5);
    EXPECT_EQ(settings.mode, 4);
    EXPECT_EQ(changes, 2) << "2 -> 3 -> 4, then the end holds";
    select("Volts");
    key(BUT_RIGHT);
    EXPECT_EQ(settings.volts, 6610);
    hold(BUT_RIGHT, 800);
    // Steps of 10 would need more than fifty repeats to get this far, so passing shows that the
    // step of 500 was used.
    EXPECT_GT(settings.volts, 6610 + 500) << "the large step while held";
}

TEST_F(PageRowTest, ScaledFieldsStoreTheShownValueTimesTheScale)
{
    select("Delay");
    key(BUT_RIGHT);
    EXPECT_EQ(settings.delay, 15000u);
    // 15 s goes to 10, 5 and 0, and the fourth Left stays at 0, where the row shows its zero text.
    key(BUT_LEFT, 4);
    EXPECT_EQ(settings.delay, 0u);
    EXPECT_NE(value(4).find("Off"), std::string::npos);
}

TEST_F(PageRowTest, EnableRulesGetAndSetAndButtons)
{
    // The trim steps while a delay is set, and not once it is off.
    select("Trim");
    key(BUT_RIGHT);
    EXPECT_EQ(settings.trim, 1);
    settings.delay = 0;
    // The row's enable rule reads the delay, so it has to be refreshed after the delay is changed
    // directly.
    PAGE_RowRefresh(&objs->shown[3]);
    key(BUT_RIGHT);
    EXPECT_EQ(settings.trim, 1);

    select("Bit");
    key(BUT_RIGHT);
    EXPECT_EQ(settings.flags, 0x81) << "only the bit changes";
    select("Action");
    key(BUT_ENTER);
    EXPECT_EQ(presses, 1);
}

TEST_F(PageRowTest, NamedValuesStepThroughTheirNames)
{
    select("Colour");
    // Starts at 1, so the first Right reaches 2 and the others stay there: names do not wrap
    // around.
    key(BUT_RIGHT, 3);
    EXPECT_EQ(settings.colour, 2);
    EXPECT_NE(value(6).find("Blue"), std::string::npos);
}

TEST_F(PageRowTest, AStepRuleOfTheRowsOwnReplacesTheNumbers)
{
    select("Even");
    key(BUT_RIGHT, 4);
    EXPECT_EQ(settings.even, 6) << "stops where the rule stops";
    // Four Rights give 2, 4, 6 and 6 again, so the hook runs three times.
    EXPECT_EQ(changes, 3) << "the stop is no change";
    key(BUT_LEFT);
    EXPECT_EQ(settings.even, 4);
}

TEST_F(PageRowTest, ButtonTextsAndPressRulesFollowTheRecord)
{
    EXPECT_NE(value(10).find("Bit off"), std::string::npos);
    settings.flags = 0x80;
    PAGE_RowRefresh(&objs->shown[8]);
    refresh();
    EXPECT_NE(value(10).find("Bit on"), std::string::npos) << "a refresh redraws a button's text";

    // Enter presses the selector only while its rule allows it.
    select("Pick");
    // Mode is 2 from SetUp, which is the one value that lets Pick be pressed.
    key(BUT_ENTER);
    EXPECT_EQ(presses, 1);
    settings.mode = 3;
    PAGE_RowRefresh(&objs->shown[9]);
    key(BUT_ENTER);
    EXPECT_EQ(presses, 1);
}

TEST_F(PageRowTest, BoundsFromTheRecordAndRefusedValuesStayInView)
{
    settings.colour = 1;
    settings.trim = -3;
    select("Odd");
    // Right offers 2, set_odd ignores it, and the row goes back to the stored 1.
    key(BUT_RIGHT);
    EXPECT_EQ(settings.colour, 1) << "2 is refused by the set";
    EXPECT_NE(value(11).find("1"), std::string::npos);
    EXPECT_EQ(value(11).find("2"), std::string::npos) << "the refused value is not shown";
    settings.colour = 3;
    key(BUT_RIGHT, 3);
    EXPECT_EQ(settings.colour, 3) << "the trim bounds the row at 3";
}

}  // namespace
