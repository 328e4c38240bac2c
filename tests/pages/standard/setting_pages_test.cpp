// The standard-mode setting pages: channel names, the per-channel lists,
// travel adjust, throttle hold, swash, gyro sense and switch assignment.
#include <gtest/gtest.h>

#include "engine/inputs.h"
#include "tests/pages/standard/std_fixture.h"

namespace {

class SettingPages : public StdPageTest {};

std::string channel_name(unsigned channel)
{
    char name[PAGE_ROW_TEXT];
    return STDMIX_ChannelName(name, sizeof name, channel);
}

}  // namespace

TEST_F(SettingPages, ChannelsAreNamedByTheProtocolsOrder)
{
    const char *ordered[] = {"1-THR", "2-AIL", "3-ELE", "4-RUD", "5-GEAR", "6-PIT", "7-AUX2", "8-AUX3"};
    for (unsigned c = 0; c < std::size(ordered); c++)
        EXPECT_EQ(ordered[c], channel_name(c));
    // Without a channel order the first five are numbered as the others.
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Load();
    EXPECT_EQ("1-AUX-4", channel_name(0));
    EXPECT_EQ("5-AUX0", channel_name(4));
    EXPECT_EQ("6-PIT", channel_name(5));
}

TEST_F(SettingPages, ListPagesShowOneRowPerChannelAndEditTheLimits)
{
    open(PAGEID_REVERSE);
    EXPECT_TRUE(shows(0, "Reverse"));
    EXPECT_TRUE(shows(1, "1-THR     Normal"));
    EXPECT_TRUE(shows(7, "7-AUX2    Normal"));
    EXPECT_EQ(std::string(LCD_COLUMNS, ' '), row(8));
    key(BUT_DOWN, 2);
    key(BUT_RIGHT);
    EXPECT_TRUE(Model.limits[1].flags & CH_REVERSE);
    EXPECT_TRUE(shows(2, "Reversed"));
    key(BUT_LEFT);
    EXPECT_FALSE(Model.limits[1].flags & CH_REVERSE);
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());

    // Subtrim in tenths, its range -50.0..50.0.
    open(PAGEID_SUBTRIM);
    key(BUT_DOWN);
    key(BUT_LEFT, 3);
    EXPECT_EQ(-3, Model.limits[0].subtrim);
    EXPECT_TRUE(shows(1, "-0.3"));
    Model.limits[0].subtrim = 498;
    hold(BUT_RIGHT, 800);
    EXPECT_EQ(500, Model.limits[0].subtrim);
    EXPECT_TRUE(shows(1, "50.0"));

    // Fail-safe: Enter turns it on; the value steps only while it is on.
    open(PAGEID_FAILSAFE);
    key(BUT_DOWN);
    EXPECT_TRUE(shows(1, "Off"));
    key(BUT_ENTER);
    EXPECT_TRUE(Model.limits[0].flags & CH_FAILSAFE_EN);
    key(BUT_LEFT, 2);
    EXPECT_EQ(-2, Model.limits[0].failsafe);
    key(BUT_ENTER);
    EXPECT_FALSE(Model.limits[0].flags & CH_FAILSAFE_EN);
    EXPECT_TRUE(shows(1, "Off"));
}

TEST_F(SettingPages, TravelAdjustWidensTheLimitsAndKeepsTheDownTravel)
{
    open(PAGEID_TRAVELADJ);
    EXPECT_EQ("          Down    Up    ", row(0));
    EXPECT_EQ("1-THR   [-100 ]  +100   ", row(1)) << "the down travel of channel 1 is selected";
    Limit &thr = Model.limits[0];
    thr.servoscale = 140;
    key(BUT_DOWN);  // the up travel of channel 1
    key(BUT_RIGHT, 20);
    ASSERT_EQ(160, thr.servoscale);
    EXPECT_EQ(160, thr.max);
    // The down travel followed the up travel: it keeps the old value.
    EXPECT_EQ(140, thr.servoscale_neg);
    key(BUT_LEFT, 20);
    EXPECT_EQ(140, thr.servoscale);
    EXPECT_EQ(150, thr.max);

    // Down on a channel whose down travel follows the up travel.
    Limit &ail = Model.limits[1];
    key(BUT_DOWN);
    key(BUT_LEFT, 20);
    ASSERT_EQ(120, ail.servoscale_neg) << row(2);
    EXPECT_EQ(150, ail.min);
    EXPECT_TRUE(shows(2, "-120"));
    key(BUT_DOWN);
    key(BUT_RIGHT, 3);
    EXPECT_EQ(103, ail.servoscale);
    EXPECT_EQ(120, ail.servoscale_neg);
    // The list position is kept for the next visit.
    key(BUT_EXIT);
    open(PAGEID_TRAVELADJ);
    key(BUT_RIGHT);
    EXPECT_EQ(104, ail.servoscale);
}

TEST_F(SettingPages, ThrottleHoldTakesTheHoldSwitchAndADefaultPosition)
{
    Limit &thr = Model.limits[mapped_std_channels.throttle];
    thr.safetysw = 0;
    thr.safetyval = 0;
    open(PAGEID_THROHOLD);
    EXPECT_TRUE(shows(2, "Thr hold        Off"));
    EXPECT_TRUE(shows(3, "Hold position   Off"));
    key(BUT_DOWN);
    key(BUT_RIGHT);
    EXPECT_EQ(INP_HOLD0 | SRC_INVERTED, thr.safetysw);
    EXPECT_EQ(-110, thr.safetyval);
    EXPECT_TRUE(shows(3, "-110"));
    key(BUT_DOWN);
    key(BUT_LEFT);
    EXPECT_EQ(-111, thr.safetyval);
    // Off and on again keeps the position.
    key(BUT_UP);
    key(BUT_LEFT);
    EXPECT_EQ(0, thr.safetysw);
    EXPECT_TRUE(shows(3, "Off"));
    key(BUT_RIGHT);
    EXPECT_EQ(-111, thr.safetyval);
    // With no hold switch there is nothing to hold with.
    key(BUT_LEFT);
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = 0;
    key(BUT_RIGHT);
    EXPECT_EQ(0, thr.safetysw);
    EXPECT_TRUE(shows(2, "Off"));
}

TEST_F(SettingPages, SwashMixesAreSignedByTheirInversionBits)
{
    Model.swash_invert = SWASH_INV_AILERON;
    Model.swashmix[0] = 50;
    open(PAGEID_SWASH);
    EXPECT_TRUE(shows(0, "SwashType  3Servo 120"));
    EXPECT_TRUE(shows(2, "ELE Mix    60"));
    EXPECT_TRUE(shows(3, "AIL Mix    -50"));
    key(BUT_DOWN, 2);  // ELE Mix
    key(BUT_LEFT, 120);
    ASSERT_TRUE(shows(2, "-60")) << row(2);
    EXPECT_EQ(60, Model.swashmix[1]);
    EXPECT_EQ(SWASH_INV_AILERON | SWASH_INV_ELEVATOR, Model.swash_invert);
    // One servo uses no mixes.
    key(BUT_UP);
    key(BUT_LEFT);
    EXPECT_EQ(unsigned{SWASH_TYPE_NONE}, Model.swash_type);
    EXPECT_TRUE(shows(0, "1Servo"));
    EXPECT_TRUE(shows(4, "PIT Mix    None"));
    key(BUT_DOWN);
    key(BUT_RIGHT);
    EXPECT_EQ(60, Model.swashmix[1]);
}

TEST_F(SettingPages, GyroSenseShowsOneValuePerSwitchPosition)
{
    open(PAGEID_GYROSENSE);
    EXPECT_TRUE(shows(2, "Channel   GEAR/Ch5"));
    EXPECT_TRUE(shows(3, "Value 0   70%"));
    EXPECT_TRUE(shows(5, "Value 2   80%"));
    // Moving the gyro to channel 7 takes its mixers and templates along.
    key(BUT_DOWN);
    key(BUT_RIGHT);
    EXPECT_TRUE(shows(2, "AUX2/Ch7"));
    EXPECT_EQ(0u, mixers_of(4));
    EXPECT_EQ(3u, mixers_of(6));
    EXPECT_EQ(unsigned{MIXERTEMPLATE_EXPO_DR}, MIXER_GetTemplate(6));
    EXPECT_EQ(unsigned{MIXERTEMPLATE_NONE}, MIXER_GetTemplate(4));
    key(BUT_DOWN);
    key(BUT_RIGHT);
    Mixer gyro[3];
    ASSERT_EQ(3u, mixers_of(6, gyro));
    EXPECT_EQ(42, gyro[0].scalar);  // 71 %
    // A full mixer list keeps the gyro where it is.
    Model.templates[7] = MIXERTEMPLATE_SIMPLE;
    for (Mixer &m : Model.mixers) {
        if (!m.src) {
            m.src = INP_AUX2;
            m.dest = 7;
        }
    }
    key(BUT_UP);
    key(BUT_LEFT);
    EXPECT_TRUE(shows(2, "AUX2/Ch7"));
    EXPECT_EQ(3u, mixers_of(6));
    EXPECT_EQ(unsigned{MIXERTEMPLATE_EXPO_DR}, MIXER_GetTemplate(6));
    for (Mixer &m : Model.mixers) {
        if (m.dest == 7)
            m.src = 0;
    }
    MIXER_SetMixers(nullptr, 0);

    // A two-position gyro switch: two values; three mixers do not fit it.
    mapped_std_channels.switches[SWITCHFUNC_GYROSENSE] = INP_GEAR0;
    open(PAGEID_GYROSENSE);
    EXPECT_TRUE(shows(1, "Invalid model ini!"));
    EXPECT_FALSE(shows(0, "Gyro sense"));
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
    STDMIXER_SaveSwitches();
    open(PAGEID_GYROSENSE);
    EXPECT_TRUE(shows(4, "Value 1"));
    EXPECT_EQ(std::string(LCD_COLUMNS, ' '), row(5));
}

TEST_F(SettingPages, SwitchAssignmentSavesOnEnterOnly)
{
    open(PAGEID_SWITCHASSIGN);
    EXPECT_TRUE(shows(0, "Press ENT to change"));
    EXPECT_TRUE(shows(1, "Fly mode        FMODE"));
    EXPECT_TRUE(shows(2, "Thr hold        HOLD"));
    EXPECT_TRUE(shows(6, "D/R&Exp -RUD    FMODE"));
    // The choice stops at the first switch.
    key(BUT_DOWN, 2);
    key(BUT_LEFT, 2);
    EXPECT_TRUE(shows(2, "HOLD"));
    key(BUT_RIGHT, 4);
    EXPECT_TRUE(shows(2, "GEAR")) << row(2);
    // Exit forgets the choice.
    key(BUT_EXIT);
    EXPECT_EQ(INP_HOLD0, mapped_std_channels.switches[SWITCHFUNC_HOLD]);

    open(PAGEID_SWITCHASSIGN);
    key(BUT_DOWN, 2);
    key(BUT_RIGHT, 4);
    key(BUT_ENTER);
    EXPECT_EQ(INP_GEAR0, mapped_std_channels.switches[SWITCHFUNC_HOLD]);
    // The throttle hold and the pitch hold mixer follow the new switch.
    EXPECT_EQ(INP_GEAR0 | SRC_INVERTED, Model.limits[mapped_std_channels.throttle].safetysw);
    Mixer pitch[4];
    ASSERT_EQ(4u, mixers_of(mapped_std_channels.pitch, pitch));
    EXPECT_EQ(INP_GEAR0 | SRC_INVERTED, pitch[3].sw);
    EXPECT_EQ(PAGEID_SWITCHASSIGN, PAGE_GetID());
}
