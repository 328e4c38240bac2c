// The telemetry pages' rules a scenario does not reach in one run: the
// threshold steps of every kind of value, the alarm bringing up the
// monitor, the channel monitor's return paths, the range test's power.
#include <string>

#include "engine/mixer.h"
#include "pages/telem_pages.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"
#include "tests/pages/page_fixture.h"

namespace {

using TelemPages = PageTest;

TEST_F(TelemPages, ThresholdStepsFollowTheValuesRange)
{
    struct Case {
        int layout;
        unsigned id;
        int32_t value;
        int dir;
        uint32_t small, large;
    };
    const Case cases[] = {
        {TELEM_DOVE, TELEM_DOVE_VOLT1, 68, 1, 1, 10},        // max 999
        {TELEM_DOVE, TELEM_DOVE_RPM1, 2000, 1, 50, 500},     // min 120
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, 740, 1, 10, 100},  // max 6000
        {TELEM_DSM, TELEM_DSM_FLOG_VOLT2, 5000, -1, 10, 100},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 500, 1, 1, 10},  // max 65500
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, -1, 1, 10},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 1000, 1, 10, 100},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 10000, -1, 10, 100},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 10000, 1, 100, 1000},
        {TELEM_DSM, TELEM_DSM_ALTITUDE, 20000, -1, 100, 1000},
        {TELEM_DSM, TELEM_DSM_FLOG_RPM1, 300, 1, 50, 500},  // min 200
        {TELEM_FRSKY, TELEM_FRSKY_LRSSI, -50, 1, 1, 10},
    };
    for (const Case &c : cases) {
        TELEMETRY_SetType(c.layout);
        TelemThresholdSteps steps = PAGE_TelemThresholdSteps(c.id, c.value, c.dir);
        EXPECT_EQ(c.small, steps.small) << c.layout << " id " << c.id << " at " << c.value;
        EXPECT_EQ(c.large, steps.large) << c.layout << " id " << c.id << " at " << c.value;
    }
}

TEST_F(TelemPages, AnAlarmBringsUpTheMonitorUnlessATelemetryPageIsShown)
{
    PAGE_ShowTelemetryAlarm();
    EXPECT_EQ(PAGEID_TELEMMON, PAGE_GetID());
    PAGE_ChangeByID(PAGEID_TELEMCFG, -1);
    PAGE_ShowTelemetryAlarm();
    EXPECT_EQ(PAGEID_TELEMCFG, PAGE_GetID());
}

TEST_F(TelemPages, NoTelemetryMessageEndsOnTheScreen)
{
    PAGE_ChangeByID(PAGEID_TELEMCFG, -1);
    refresh();
    EXPECT_EQ("        Telemetry       ", row(5));
    EXPECT_EQ("        is not supported", row(6));
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

TEST_F(TelemPages, ChannelMonitorReturnsWhereItWasOpenedFrom)
{
    PAGE_ChangeByID(PAGEID_CHANMON, 2);
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_TXCFG, PAGE_GetID());

    PAGE_ChangeByID(PAGEID_CHANMON, -1);
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());

    static int returned;
    returned = 0;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_ChantestModal([](int argument) { returned = argument; }, 7);
    EXPECT_EQ(PAGEID_CHANMON, PAGE_GetID());
    key(BUT_EXIT);
    EXPECT_EQ(7, returned);
    // A later visit from the menu has no return callback left.
    returned = 0;
    PAGE_ChangeByID(PAGEID_CHANMON, -1);
    key(BUT_EXIT);
    EXPECT_EQ(0, returned);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

// Every bar of the stick view keeps its own value: eight PPM inputs (a
// file's count of 63 is cut to them) and the 25 inputs.
TEST_F(TelemPages, ChannelMonitorFollowsEveryBarOfTheStickView)
{
    Model.num_ppmin = static_cast<uint8_t>(PPM_IN_EXTEND << PPMIN_MODE_SHIFT | 63);
    PAGE_ChangeByID(PAGEID_CHANMON, -1);
    key(BUT_RIGHT);
    EXPECT_EQ("Stick input", row(0).substr(0, 11));
    EXPECT_EQ("PPM1   0    PPM2   0", row(1).substr(0, 20));
    EXPECT_EQ("PPM7   0    PPM8   0", row(4).substr(0, 20));
    EXPECT_EQ("AIL", row(5).substr(0, 3));
    // The last input, scrolled into view, follows its value.
    for (int i = 0; i < 6; i++)
        key(BUT_DOWN);
    MIXER_GetInputs()[INP_SWB2] = 5000;
    events(100);
    EXPECT_EQ("SW B2  50", row(11).substr(0, 9));
}

TEST_F(TelemPages, RangeTestLowersThePowerAndRestoresIt)
{
    Model.protocol = PROTOCOL_DSMX;
    Transmitter.module_poweramp = 0xFF;
    Model.tx_power = 6;  // 100mW
    PAGE_ChangeByID(PAGEID_RANGE, -1);
    key(BUT_ENTER);
    EXPECT_EQ(0u, Model.tx_power);
    EXPECT_EQ("Power reduced to 100uW", row(2).substr(0, 22));
    EXPECT_EQ("from 100mW", row(3).substr(0, 10));
    // The power-off save and a critical battery end the test first.
    PAGE_Test();
    EXPECT_EQ(6u, Model.tx_power);
    refresh();
    EXPECT_EQ("Press ENT to start test.", row(2));
    key(BUT_ENTER);
    PAGE_ChangeByID(PAGEID_MENU, 0);
    EXPECT_EQ(6u, Model.tx_power);

    Model.tx_power = 0;
    PAGE_ChangeByID(PAGEID_RANGE, -1);
    key(BUT_ENTER);
    EXPECT_EQ(0u, Model.tx_power);
    EXPECT_EQ("No range test possible.", row(2).substr(0, 23));
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
}

}  // namespace
