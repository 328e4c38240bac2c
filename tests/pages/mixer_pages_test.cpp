// The mixer pages on the test screen: channel names, storing an edited
// channel, the Expo&DR rates, and the reorder lists of channels and mixers.
#include <cstring>
#include <string>

#include "engine/curves.h"
#include "engine/mixer.h"
#include "pages/mixer_page.h"
#include "protocol/protocol.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/saved_records.h"

namespace {

// Checks the mixer pages at three levels: the page functions called directly, the editor's working
// copy, and key presses on the list with the screen text read back. A test fills the global Model
// by hand, opens a page or calls a function, then compares Model or the screen with what it
// expects. The editor works on its own memory, reached through MIXPAGE_Mem, and MIXPAGE_SaveList
// turns that memory into a plain mixer list. Because Model changes only when a save is accepted,
// several tests look at both sides. Fill Model before opening a page, since the page is drawn from
// it.
Mixer make_mixer(unsigned src, unsigned dest, int scalar = 100)
{
    Mixer m{};
    m.src = static_cast<uint8_t>(src);
    m.dest = static_cast<uint8_t>(dest);
    m.scalar = static_cast<int8_t>(scalar);
    return m;
}

class MixerPages : public PageTest {
protected:
    // The base SetUp blanks Model, so the type, the channel count and the limits have to be set
    // after it. Four channels put indexes 0 to 3 inside the count, which the name and list tests
    // rely on.
    void SetUp() override
    {
        PageTest::SetUp();
        Model.type = MODELTYPE_PLANE;
        Model.num_channels = 4;
        for (Limit &l : Model.limits)
            MIXER_SetDefaultLimit(&l);
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ended the test inside a reorder list, so the modal state is
        // cleared before the base class closes the page. The saved records go back last, after
        // nothing uses the changed ones.
        PAGE_SetModal(0);
        PageTest::TearDown();
        saved.restore();
    }
    static void open_list()
    {
        PAGE_ChangeByID(PAGEID_MIXER, 0);
        refresh();
    }
    static unsigned count_mixers(unsigned channel)
    {
        // Room for NUM_MIXERS entries, so the count is not cut short by the buffer.
        Mixer out[NUM_MIXERS];
        return MIXER_GetMixers(channel, out, NUM_MIXERS);
    }
    static std::string name(unsigned channel)
    {
        char buffer[24];
        // The text is copied into the returned string before the local buffer goes away.
        return MIXPAGE_ChannelName(buffer, sizeof buffer, channel);
    }
    SavedRecords saved;
};

TEST_F(MixerPages, ChannelNamesFollowTheThreeRules)
{
    // Index 1 is inside the count of four and gets the "!", while index 5 is outside it.
    Model.limits[1].flags = CH_REVERSE;
    Model.limits[5].flags = CH_REVERSE;  // beyond the channel count: no mark
    EXPECT_EQ(name(0), "Ch1");
    EXPECT_EQ(name(1), "!Ch2");
    EXPECT_EQ(name(5), "Ch6");
    EXPECT_EQ(name(VIRT_CHANNEL), "Virt1");
    // Slot 1 belongs to VIRT_CHANNEL + 1, so this name takes the place of a numbered "Virt" name.
    snprintf(Model.virtname[1], sizeof Model.virtname[1], "%s", "Flap");
    EXPECT_EQ(name(VIRT_CHANNEL + 1), "Flap");

    // A protocol's channel order names the first five outputs.
    Model.protocol = static_cast<uint32_t>(PROTOCOL_FindByName("DSMX"));
    // The names below need a protocol with a channel order, so the test stops here without one.
    ASSERT_NE(PROTOCOL_ChannelOrder(), nullptr);
    EXPECT_EQ(name(0), "1-THR");
    EXPECT_EQ(name(1), "!2-AIL");
    EXPECT_EQ(name(5), "Ch6");

    // A helicopter with a cyclic output among its channels names the
    // virtual channels that feed the swash plate; a plane does not.
    Model.templates[2] = MIXERTEMPLATE_CYC2;
    // The type is still plane from SetUp, so the cyclic template alone changes no name.
    EXPECT_EQ(name(VIRT_CHANNEL), "Virt1");
    Model.type = MODELTYPE_HELI;
    EXPECT_EQ(name(VIRT_CHANNEL), "CYC-AIL");
    EXPECT_EQ(name(VIRT_CHANNEL + 2), "CYC-COL");
    EXPECT_EQ(name(VIRT_CHANNEL + 3), "Virt4");
    // The cyclic template sits at index 2. With two channels only indexes 0 and 1 count, so the
    // helicopter names disappear again.
    Model.num_channels = 2;  // the cyclic output beyond the channel count
    EXPECT_EQ(name(VIRT_CHANNEL), "Virt1");
}

TEST_F(MixerPages, AChannelIsStoredOnlyWhenItsMixersFit)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    Model.templates[1] = MIXERTEMPLATE_SIMPLE;
    // Channel 0 takes 100 slots and channel 1 one. Storing channel 1 replaces its old mixer, so
    // five new ones would need 100 + 5 = 105 slots and four need 104, which is the edge this test
    // checks.
    for (unsigned i = 0; i < 100; i++)
        Model.mixers[i] = make_mixer(INP_THROTTLE, 0);
    Model.mixers[100] = make_mixer(INP_ELEVATOR, 1);
    Mixer list[5];
    for (Mixer &m : list)
        m = make_mixer(INP_AILERON, 1);
    Limit limit = Model.limits[1];
    limit.subtrim = 50;
    // A copy of the whole record lets one memcmp show that a refused save left no partial change.
    ModelRecord before = Model;
    EXPECT_FALSE(PAGE_SaveMixerSetup(1, &limit, MIXERTEMPLATE_COMPLEX, list, 5));
    EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0) << "neither template nor limit nor mixers";

    EXPECT_TRUE(PAGE_SaveMixerSetup(1, &limit, MIXERTEMPLATE_COMPLEX, list, 4));
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(Model.limits[1].subtrim, 50);
    EXPECT_EQ(count_mixers(1), 4u);

    // None drops the channel's mixers: the template is in place first.
    EXPECT_TRUE(PAGE_SaveMixerSetup(1, &limit, MIXERTEMPLATE_NONE, nullptr, 0));
    EXPECT_EQ(count_mixers(1), 0u);
    EXPECT_EQ(count_mixers(0), 100u);
}

TEST_F(MixerPages, ExpoAndDualRatesFollowTheHighRateWhileLinked)
{
    Model.templates[0] = MIXERTEMPLATE_EXPO_DR;
    Model.mixers[0] = make_mixer(INP_AILERON, 0);
    Model.mixers[0].curve.type = CURVE_EXPO;
    Model.mixers[0].curve.points[0] = Model.mixers[0].curve.points[1] = 25;
    // Loads channel 0 into the editor's memory. The changes that follow go to that memory and
    // leave Model alone.
    MIXPAGE_EditTemplate(0);
    MixerPageMem &mem = MIXPAGE_Mem();
    mem.mixer[1].sw = INP_AILDR1;
    mem.mixer[2].sw = INP_GEAR1;
    // A value that must not survive: a linked rate takes the High-Rate's offset, so the saved list
    // has 0 here.
    mem.mixer[1].offset = 10;
    MIXPAGE_ChangeTemplate(0);
    Mixer list[MIXPAGE_MAX_MIXERS];
    // Entries 1 and 2 are saved because both have a switch. Further down, clearing the switch of
    // entry 1 leaves two.
    ASSERT_EQ(MIXPAGE_SaveList(list), 3u);
    for (unsigned i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(memcmp(&list[i].curve, &list[0].curve, sizeof(Curve)), 0);
        EXPECT_EQ(list[i].src, INP_AILERON);
        EXPECT_EQ(list[i].offset, 0);
        // With MUX_REPLACE a later active mixer overrides an earlier one, so the order of the
        // rates decides which wins.
        EXPECT_EQ(list[i].flags & MIXER_MUX_MASK, MUX_REPLACE);
    }
    EXPECT_EQ(list[1].sw, INP_AILDR1);
    EXPECT_EQ(list[2].sw, INP_GEAR1) << "the Low-Rate comes last and wins";

    // Unlinked, the Mid-Rate keeps a curve of its own.
    mem.link &= static_cast<uint8_t>(~MIXPAGE_LINK_MID);
    mem.mixer[1].curve.points[0] = 40;
    ASSERT_EQ(MIXPAGE_SaveList(list), 3u);
    // Only the Mid-Rate's link bit was cleared, so its 40 stays while the still linked Low-Rate
    // keeps the High-Rate's 25.
    EXPECT_EQ(list[1].curve.points[0], 40);
    EXPECT_EQ(list[2].curve.points[0], 25);

    // A Low-Rate without a Mid-Rate follows the High-Rate.
    mem.mixer[1].sw = 0;
    ASSERT_EQ(MIXPAGE_SaveList(list), 2u);
    // The Low-Rate moves up to index 1, as the list has no gap for the missing Mid-Rate.
    EXPECT_EQ(list[1].sw, INP_GEAR1);
}

TEST_F(MixerPages, TheReorderListMovesMixersTemplatesAndLimits)
{
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Model.templates[1] = MIXERTEMPLATE_COMPLEX;
    Model.mixers[0] = make_mixer(INP_THROTTLE, 0);
    Model.mixers[1] = make_mixer(INP_AILERON, 1);
    Model.mixers[2] = make_mixer(INP_ELEVATOR, 1);
    Model.limits[0].subtrim = 10;
    open_list();
    // Holding Right on the list opens the reorder list with the first channel selected.
    hold(BUT_RIGHT, 700);
    ASSERT_TRUE(shows(0, "Up")) << row(0);
    key(BUT_DOWN);   // Dn
    key(BUT_ENTER);  // channel 1 moves to the second slot
    // From Dn the three steps are the copy target, Copy To and Save, as this list has no "+" or
    // "-".
    key(BUT_DOWN, 3);
    key(BUT_ENTER);  // Save
    EXPECT_TRUE(shows(0, "Mixer")) << row(0);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_SIMPLE);
    EXPECT_EQ(Model.limits[1].subtrim, 10);
    EXPECT_EQ(Model.limits[0].subtrim, 0);
    Mixer out[3];
    // The two mixers of the old second channel now have channel 0 as their destination and keep
    // their order.
    ASSERT_EQ(MIXER_GetMixers(0, out, 3), 2u);
    EXPECT_EQ(out[0].src, INP_AILERON);
    EXPECT_EQ(out[1].src, INP_ELEVATOR);
    ASSERT_EQ(MIXER_GetMixers(1, out, 3), 1u);
    EXPECT_EQ(out[0].src, INP_THROTTLE);
}

TEST_F(MixerPages, CopyToCopiesAChannelAndRefusesCopiesThatDoNotFit)
{
    struct Case {
        unsigned mixers;  // channel 1's
        bool copied;
    };
    for (const Case &c : {Case{3, true}, Case{60, false}}) {
        SCOPED_TRACE(c.mixers);
        Model.templates[0] = MIXERTEMPLATE_COMPLEX;
        Model.templates[1] = MIXERTEMPLATE_SIMPLE;
        // Writes all slots, so nothing from the previous case is left to be counted.
        for (unsigned i = 0; i < NUM_MIXERS; i++)
            Model.mixers[i] = i < c.mixers ? make_mixer(INP_THROTTLE, 0) : Mixer{};
        // The target channel's single mixer, which an accepted copy has to drop.
        Model.mixers[c.mixers] = make_mixer(INP_AILERON, 1);
        ModelRecord before = Model;
        open_list();
        hold(BUT_RIGHT, 700);
        key(BUT_DOWN, 2);  // the copy target
        // Left steps the copy target up, from slot 0 to slot 1.
        key(BUT_LEFT);     // the next slot
        key(BUT_DOWN);
        key(BUT_ENTER);  // Copy To
        key(BUT_DOWN);
        key(BUT_ENTER);  // Save
        if (c.copied) {
            // The overwritten channel's mixers are dropped.
            EXPECT_EQ(Model.templates[1], MIXERTEMPLATE_COMPLEX);
            EXPECT_EQ(count_mixers(0), c.mixers);
            EXPECT_EQ(count_mixers(1), c.mixers);
        } else {
            // Copying 60 mixers would need 120 slots, so the save is refused as a whole and even
            // the templates stay.
            EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0) << "nothing applied";
        }
        PAGE_ChangeByID(PAGEID_MENU, -1);
    }
}

TEST_F(MixerPages, TheComplexPageReordersAndInsertsMixers)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    Model.mixers[0] = make_mixer(INP_THROTTLE, 0, 10);
    Model.mixers[1] = make_mixer(INP_AILERON, 0, 20);
    open_list();
    key(BUT_DOWN);
    key(BUT_ENTER);
    ASSERT_TRUE(shows(0, "Complex")) << row(0);
    key(BUT_DOWN, 3);  // Save, Mixers, Page
    key(BUT_ENTER);
    ASSERT_TRUE(shows(0, "Up")) << row(0);
    EXPECT_TRUE(shows(0, "Mixer 1")) << row(0);
    EXPECT_TRUE(shows(1, "Mixer 2")) << row(1);
    // From Up the four steps are Dn, the copy target, Copy To and "+". From there two more, past
    // "-", reach Save.
    key(BUT_DOWN, 4);  // "+": a new mixer before the first
    key(BUT_ENTER);
    EXPECT_TRUE(shows(0, "New")) << row(0);
    key(BUT_DOWN, 2);
    key(BUT_ENTER);  // Save
    MixerPageMem &mem = MIXPAGE_Mem();
    ASSERT_EQ(mem.num_complex_mixers, 3);
    // The inserted mixer starts with source 1 and the edited channel as its destination. The old
    // ones move down one place and are told apart by their scalars 10 and 20.
    EXPECT_EQ(mem.mixer[0].src, 1);
    EXPECT_EQ(mem.mixer[0].dest, 0);
    EXPECT_EQ(mem.mixer[1].scalar, 10);
    EXPECT_EQ(mem.mixer[2].scalar, 20);
    EXPECT_EQ(count_mixers(0), 2u) << "applied only by the editor's Save";
}

TEST_F(MixerPages, AHelicopterChoosesCyclicTemplatesAndNamesTheirInputs)
{
    Model.type = MODELTYPE_HELI;
    Model.templates[0] = MIXERTEMPLATE_SIMPLE;
    Model.mixers[0] = make_mixer(INP_THROTTLE, 0);
    open_list();
    key(BUT_DOWN);
    key(BUT_ENTER);
    key(BUT_RIGHT, 4);  // Expo&DR, Complex, Cyclic1, Cyclic2
    EXPECT_TRUE(shows(0, "Cyclic2")) << row(0);
    EXPECT_FALSE(shows(1, "Src")) << "a cyclic output has no mixers to edit";
    key(BUT_DOWN);
    key(BUT_ENTER);  // Save
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_CYC2);
    // Storing a cyclic template also removes the mixer that the Simple template had.
    EXPECT_EQ(count_mixers(0), 0u);
    EXPECT_TRUE(shows(1, "Cyclic2")) << row(1);
    // The virtual channels that feed the swash plate are plain labels: Down
    // from channel 4's template goes past them to Virt4's name.
    EXPECT_TRUE(shows(5, "CYC-AIL")) << row(5);
    // Six steps cover the names and templates of channels 2 to 4, and the seventh lands on the
    // first virtual channel's template because its name cannot be selected.
    key(BUT_DOWN, 7);
    EXPECT_TRUE(shows(5, "CYC-AIL ]None")) << row(5);  // its template
    key(BUT_DOWN, 3);
    EXPECT_TRUE(shows(8, "]Virt4")) << row(8);

    // On a plane the stored cyclic template reads and edits as None.
    Model.type = MODELTYPE_PLANE;
    open_list();
    EXPECT_TRUE(shows(1, "None")) << row(1);
    MIXPAGE_EditTemplate(0);
    refresh();
    EXPECT_TRUE(shows(0, "None")) << row(0);
    key(BUT_LEFT);
    EXPECT_TRUE(shows(0, "None")) << "nothing below None";
    key(BUT_EXIT);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_CYC2) << "Exit keeps what was stored";
}

TEST_F(MixerPages, SimpleKeepsTheFirstMixerWithoutItsSwitchAndMux)
{
    Model.templates[0] = MIXERTEMPLATE_COMPLEX;
    Model.mixers[0] = make_mixer(INP_THROTTLE, 0);
    Model.mixers[0].sw = INP_GEAR1;
    // MUX_ADD and the switch are set so that the change to Simple has something to clear.
    Model.mixers[0].flags = MUX_ADD;
    Model.mixers[1] = make_mixer(INP_AILERON, 0);
    Model.mixers[1].curve.type = CURVE_FIXED;
    open_list();
    EXPECT_TRUE(shows(1, "THR")) << row(1);
    MIXPAGE_EditTemplate(0);
    // Sets the template in the editor's memory directly, then has the page convert the mixers to
    // it.
    MIXPAGE_Mem().cur_template = MIXERTEMPLATE_SIMPLE;
    MIXPAGE_ChangeTemplate(1);
    Mixer list[MIXPAGE_MAX_MIXERS];
    ASSERT_EQ(MIXPAGE_SaveList(list), 1u);
    EXPECT_EQ(list[0].src, INP_THROTTLE);
    EXPECT_EQ(list[0].sw, 0);
    EXPECT_EQ(list[0].flags & MIXER_MUX_MASK, MUX_REPLACE);

    // A fixed first mixer shows no source in the list.
    Model.mixers[0] = Model.mixers[1];
    Model.mixers[1] = Mixer{};
    open_list();
    EXPECT_EQ(row(1).substr(17), std::string(7, ' ')) << row(1);
}

}  // namespace
