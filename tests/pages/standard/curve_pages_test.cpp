// The standard-mode curve pages: throttle and pitch curves with their
// modes, points in use and the pitch hold mixer; D/R & Exp.
#include <gtest/gtest.h>

#include "engine/curves.h"
#include "engine/inputs.h"
#include "tests/pages/standard/std_fixture.h"

namespace {

class CurvePages : public StdPageTest {
protected:
    static Mixer mixer(unsigned channel, unsigned index)
    {
        Mixer list[NUM_MIXERS];
        EXPECT_LT(index, mixers_of(channel, list));
        return list[index];
    }
    static std::vector<int> points(const Mixer &m, unsigned n = 9)
    {
        return std::vector<int>(m.curve.points, m.curve.points + n);
    }
    static Mixer *first_mixer(unsigned channel)
    {
        for (Mixer &m : Model.mixers)
            if (m.src && m.dest == channel)
                return &m;
        return nullptr;
    }
};

}  // namespace

TEST_F(CurvePages, ThrottleCurveShowsNinePointsAndEditsReachTheMixer)
{
    open(PAGEID_THROCURVES);
    EXPECT_TRUE(shows(0, "Mode"));
    EXPECT_TRUE(shows(0, "Normal"));
    EXPECT_EQ("L  -100    H  100       ", row(2));
    EXPECT_TRUE(shows(4, "M  20"));
    EXPECT_TRUE(shows(8, "7  60"));
    EXPECT_TRUE(shows(8, "8  80"));
    // The mode selector, then L.
    key(BUT_DOWN, 2);
    key(BUT_RIGHT);
    const unsigned thr = mapped_std_channels.throttle;
    // No point in use: a straight line from L to H.
    EXPECT_EQ((std::vector<int>{-99, -75, -50, -25, 0, 25, 50, 75, 100}), points(mixer(thr, 0)));
    EXPECT_TRUE(shows(4, "M  0"));
    // Idle up 1 is another mixer with its own points in use.
    key(BUT_UP);
    key(BUT_RIGHT);
    EXPECT_TRUE(shows(0, "Idle Up 1"));
    EXPECT_EQ((std::vector<int>{20, 20, 20, 30, 40, 55, 70, 85, 100}), points(mixer(thr, 1)));
    // The throttle never shows the hold mode.
    key(BUT_RIGHT, 3);
    EXPECT_TRUE(shows(0, "Idle Up 2"));
    EXPECT_EQ(std::string::npos, row(0).find("Thr hold"));
}

TEST_F(CurvePages, PointsInUseAnchorTheLines)
{
    const unsigned pitch = mapped_std_channels.pitch;
    Mixer *normal = first_mixer(pitch);
    ASSERT_NE(nullptr, normal);
    normal->curve.points[0] = -100;
    normal->curve.points[8] = 100;
    open(PAGEID_PITCURVES);
    key(BUT_DOWN, 2);  // L
    key(BUT_RIGHT);
    key(BUT_LEFT);
    EXPECT_EQ((std::vector<int>{-100, -75, -50, -25, 0, 25, 50, 75, 100}), points(mixer(pitch, 0)));
    // M in use at 20.
    key(BUT_DOWN, 4);
    key(BUT_ENTER);
    key(BUT_RIGHT, 20);
    EXPECT_EQ((std::vector<int>{-100, -70, -40, -10, 20, 40, 60, 80, 100}), points(mixer(pitch, 0)));
    // Taken out of use, it follows the line again.
    key(BUT_ENTER);
    EXPECT_EQ((std::vector<int>{-100, -75, -50, -25, 0, 25, 50, 75, 100}), points(mixer(pitch, 0)));
}

TEST_F(CurvePages, AFivePointCurveBecomesNinePointsOnItsFirstEdit)
{
    Mixer *normal = first_mixer(mapped_std_channels.throttle);
    CURVE_SetType(&normal->curve, CURVE_5POINT);
    const int8_t five[] = {-100, -30, 20, 60, 100};
    std::copy(std::begin(five), std::end(five), normal->curve.points);
    const ModelRecord before = Model;
    open(PAGEID_THROCURVES);
    // Shown with the middles between its points; opening stores nothing.
    EXPECT_EQ("L  -100    H  100       ", row(2));
    EXPECT_TRUE(shows(6, "2  -65"));
    EXPECT_TRUE(shows(7, "4  -5"));
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof Model));
    key(BUT_DOWN, 2);
    key(BUT_DOWN);  // 2
    key(BUT_ENTER);
    key(BUT_RIGHT);
    EXPECT_EQ(unsigned{CURVE_9POINT}, CURVE_Type(&normal->curve));
    EXPECT_EQ((std::vector<int>{-100, -64, -41, -18, 6, 29, 53, 76, 100}), points(*normal));
    key(BUT_ENTER);  // out of use again, for the tests that follow
}

TEST_F(CurvePages, PitchHoldMixerIsAddedAndDropped)
{
    const unsigned pitch = mapped_std_channels.pitch;
    open(PAGEID_PITCURVES);
    key(BUT_DOWN);
    key(BUT_RIGHT, 3);
    EXPECT_TRUE(shows(0, "Thr hold"));
    EXPECT_TRUE(shows(0, "On"));
    key(BUT_DOWN);  // the hold selector
    key(BUT_LEFT);
    EXPECT_EQ(3u, mixers_of(pitch));
    EXPECT_TRUE(shows(0, "Off"));
    EXPECT_EQ(std::string(LCD_COLUMNS, ' '), row(2)) << "no points without a hold mixer";
    key(BUT_RIGHT);
    ASSERT_EQ(4u, mixers_of(pitch));
    Mixer hold = mixer(pitch, 3);
    EXPECT_EQ(INP_HOLD0 | SRC_INVERTED, hold.sw);
    EXPECT_EQ(points(mixer(pitch, 0)), points(hold)) << "a copy of the normal mode's";
    EXPECT_TRUE(shows(2, "L"));

    // Without a hold switch On is refused.
    key(BUT_LEFT);
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = 0;
    key(BUT_RIGHT);
    EXPECT_EQ(3u, mixers_of(pitch));
    EXPECT_TRUE(shows(0, "Off"));

    // With a two-position fly-mode switch the hold mode follows Idle Up 1.
    mapped_std_channels.switches[SWITCHFUNC_HOLD] = INP_HOLD0;
    mapped_std_channels.switches[SWITCHFUNC_FLYMODE] = INP_GEAR0;
    STDMIXER_SaveSwitches();
    open(PAGEID_PITCURVES);
    EXPECT_TRUE(shows(0, "Thr hold")) << "the mode shown is kept";
    key(BUT_DOWN);
    key(BUT_LEFT);
    EXPECT_TRUE(shows(0, "Idle Up 1")) << row(0);
    key(BUT_RIGHT);
    EXPECT_TRUE(shows(0, "Thr hold")) << row(0);
    key(BUT_LEFT, 2);
    EXPECT_TRUE(shows(0, "Normal")) << row(0);
}

TEST_F(CurvePages, MixersThatDoNotFitShowOnlyTheNote)
{
    Mixer *normal = first_mixer(mapped_std_channels.throttle);
    normal->src = 0;
    MIXER_SetMixers(nullptr, 0);
    open(PAGEID_THROCURVES);
    EXPECT_EQ("Invalid model ini!      ", row(1));
    EXPECT_FALSE(shows(0, "Mode"));
    key(BUT_EXIT);
    EXPECT_EQ(PAGEID_MENU, PAGE_GetID());
    // Rates of a switch with more positions than mixers.
    mapped_std_channels.switches[SWITCHFUNC_DREXP_RUD] = INP_HOLD0;
    open(PAGEID_DREXP);
    key(BUT_DOWN);
    key(BUT_RIGHT, 2);
    EXPECT_TRUE(shows(0, "RUD"));
    EXPECT_TRUE(shows(1, "Invalid model ini!"));
}

TEST_F(CurvePages, DualRatesAndExpoAreWrittenToTheMixers)
{
    open(PAGEID_DREXP);
    key(BUT_DOWN);  // the type, kept from the last visit
    key(BUT_LEFT, 2);
    EXPECT_TRUE(shows(0, "AIL"));
    EXPECT_TRUE(shows(2, "Normal"));
    EXPECT_TRUE(shows(3, "100%    30%"));
    EXPECT_TRUE(shows(6, "Idle Up 2"));
    const unsigned ail = mapped_std_channels.aile;
    key(BUT_DOWN);  // the rate of Normal
    hold(BUT_RIGHT, 1200);
    ASSERT_EQ(125, mixer(ail, 0).scalar);
    EXPECT_TRUE(shows(3, "125%"));
    key(BUT_DOWN);  // its exponential
    key(BUT_LEFT, 30);
    EXPECT_EQ(0, mixer(ail, 0).curve.points[0]);
    EXPECT_TRUE(shows(3, "LIN"));
    key(BUT_LEFT, 5);
    EXPECT_EQ(-5, mixer(ail, 0).curve.points[0]);
    EXPECT_EQ(-5, mixer(ail, 0).curve.points[1]);
    EXPECT_TRUE(shows(3, "-5%"));
    // The rudder's rates.
    key(BUT_UP, 2);
    key(BUT_RIGHT, 2);
    EXPECT_TRUE(shows(0, "RUD"));
    EXPECT_TRUE(shows(5, "90%     20%"));
}

TEST_F(CurvePages, TheStandardMixerResetGivesNinePointCurves)
{
    Mixer *normal = first_mixer(mapped_std_channels.throttle);
    normal->dest = NUM_CHANNELS - 1;  // a mixer on Virt10: no standard model
    ASSERT_EQ(0, STDMIXER_ValidateTraditionModel());
    PAGE_ShowInvalidStandardMixerDialog(nullptr);
    DialogClose(objDIALOG, 1);
    EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
    Mixer throttle[3];
    ASSERT_EQ(3u, mixers_of(mapped_std_channels.throttle, throttle));
    for (const Mixer &m : throttle)
        EXPECT_EQ(unsigned{CURVE_9POINT}, CURVE_Type(&m.curve));
    open(PAGEID_THROCURVES);
    EXPECT_TRUE(shows(8, "8  80")) << row(8);
}
