/*
 * Feeds curve types, points and input positions to the curve evaluator and compares the results
 * with exact values, then checks properties that a table cannot cover, such as a smoothed curve
 * staying on its line or under its peak. Positions and results are in hundredths of a percent, so
 * 10000 is full travel, while curve points are signed bytes. The tests build their curves through
 * one helper and share no changing state, so they can run in any order.
 */
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "engine/curves.h"

namespace {

// Points that are not listed stay zero because the curve is value-initialized. The list must fit
// the curve's point array; the longest one here has 13 entries.
Curve make_curve(uint32_t type, std::initializer_list<int> points)
{
    Curve c{};
    c.type = type;
    int i = 0;
    for (int p : points)
        c.points[i++] = static_cast<int8_t>(p);
    return c;
}

// Combined with a type by OR. It changes the values between points: {0, 100, 0} at -5000 gives
// 6250, where a straight line would give 5000.
constexpr uint32_t SMOOTH = CURVE_SMOOTHING_FLAG;

// One evaluation. Most types read a point p as whole percent, so the threshold is c = 100 * p. For
// CURVE_GT_ZERO with p = -50 and x = 1234, c is -5000 and the travel above it is 15000, which
// gives (1234 + 5000) * 10000 / 15000 = 4156.
struct Case {
    uint32_t type;
    // The values live in a hidden array that the list only points to. Initializing the
    // namespace-scope table in place keeps those arrays alive as long as the table; a Case filled
    // by later assignment would not do that.
    std::initializer_list<int> points;
    // Goes beyond full travel, to 12000, in some rows to show the clamp. CURVE_NONE passes such a
    // value through unchanged.
    int32_t x;
    // Deadband points count tenths of a percent, so 100 means a threshold of 1000, and x = 5000
    // gives (5000 - 1000) * 10000 / 9000 = 4444. Expo blends the line with a cubic: 50 at half
    // travel gives half of 5000 plus half of 1250, which is 3125.
    int32_t expected;
};

// Each row: a type at its edges, its clamp and its exact rounding.
const Case cases[] = {
    {CURVE_NONE, {}, 12000, 12000},
    {CURVE_NONE, {}, -12000, -12000},
    {CURVE_FIXED, {}, -5000, 10000},
    {CURVE_FIXED, {}, 12000, 10000},
    {CURVE_MIN_MAX, {0}, -1, -10000},
    {CURVE_MIN_MAX, {0}, 0, 10000},
    {CURVE_MIN_MAX, {50}, 4999, -10000},
    {CURVE_MIN_MAX, {50}, 5000, 10000},
    {CURVE_MIN_MAX, {127}, 12000, -10000},  // clamped below c = 12700
    {CURVE_ZERO_MAX, {-20}, -2001, 0},
    {CURVE_ZERO_MAX, {-20}, -2000, 10000},
    {CURVE_GT_ZERO, {0}, -5000, 0},
    {CURVE_GT_ZERO, {0}, 5000, 5000},
    {CURVE_GT_ZERO, {0}, 12000, 10000},
    {CURVE_GT_ZERO, {50}, 7500, 5000},
    {CURVE_GT_ZERO, {-50}, -6000, 0},
    {CURVE_GT_ZERO, {-50}, 2500, 5000},
    {CURVE_GT_ZERO, {-50}, 1234, 4156},
    {CURVE_GT_ZERO, {100}, 10000, 0},  // no travel left above c
    {CURVE_LT_ZERO, {0}, -5000, -5000},
    {CURVE_LT_ZERO, {0}, -12000, -10000},
    {CURVE_LT_ZERO, {0}, 5000, 0},
    {CURVE_LT_ZERO, {50}, -1234, -4156},
    {CURVE_LT_ZERO, {-100}, -10000, 0},
    {CURVE_ABSVAL, {0}, -10000, 10000},
    {CURVE_ABSVAL, {0}, -5000, 5000},
    {CURVE_ABSVAL, {0}, 12000, 10000},
    {CURVE_ABSVAL, {50}, 0, 3333},
    {CURVE_ABSVAL, {50}, 7500, 5000},
    {CURVE_ABSVAL, {100}, 10000, 0},
    {CURVE_ABSVAL, {100}, 0, 5000},
    {CURVE_EXPO, {100, 0}, 5000, 1250},
    {CURVE_EXPO, {-100, 0}, 5000, 8750},
    {CURVE_EXPO, {0, 0}, 1234, 1234},
    {CURVE_EXPO, {50, 0}, 5000, 3125},
    {CURVE_EXPO, {50, 0}, 10000, 10000},
    {CURVE_EXPO, {30, 0}, 3333, 2444},
    {CURVE_EXPO, {0, 100}, -5000, -1250},  // p1 serves the negative half
    {CURVE_EXPO, {100, 0}, -5000, -5000},
    {CURVE_EXPO, {0, -40}, -7001, -8093},
    {CURVE_EXPO, {100, 0}, 12000, 10000},
    {CURVE_EXPO, {127, 0}, 5000, 1250},  // out-of-range bytes act as +-100
    {CURVE_EXPO, {-128, 0}, 5000, 8750},
    {CURVE_DEADBAND, {100, 0}, 999, 0},
    {CURVE_DEADBAND, {100, 0}, 1000, 0},
    {CURVE_DEADBAND, {100, 0}, 5000, 4444},
    {CURVE_DEADBAND, {100, 0}, 10000, 10000},
    {CURVE_DEADBAND, {100, 0}, 12000, 10000},
    {CURVE_DEADBAND, {0, 100}, -5000, -4444},
    {CURVE_DEADBAND, {0, 0}, 5000, 5000},
    {CURVE_DEADBAND, {100, 100}, 0, 0},
    {CURVE_DEADBAND, {-56, 0}, 1999, 0},  // byte 200: 20 %, read unsigned
    {CURVE_DEADBAND, {-56, 0}, 6000, 4999},
    {CURVE_3POINT, {-100, 0, 100}, 150, 100},  // whole percents, then * 100
    {CURVE_3POINT, {-100, 0, 100}, -150, -200},
    {CURVE_3POINT, {0, 0, 100}, -7000, 0},
    {CURVE_3POINT, {0, 0, 100}, 5000, 5000},
    {CURVE_3POINT, {0, 0, 100}, 12000, 10000},
    {CURVE_7POINT, {0, 0, 0, 0, 0, 0, 100}, 9800, 9600},
    {CURVE_7POINT, {0, 0, 0, 0, 0, 50, -70}, 9950, -7000},  // past the last rounded segment end
    {CURVE_13POINT, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, -100}, 9901, -10000},
    {CURVE_13POINT, {-100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -9000, -4200},
    {CURVE_3POINT | SMOOTH, {0, 100, 0}, -5000, 6250},
    {CURVE_3POINT | SMOOTH, {0, 100, 0}, 0, 10000},
    {CURVE_3POINT | SMOOTH, {0, 100, 0}, 12000, 0},
    {CURVE_5POINT | SMOOTH, {-100, -20, 40, -70, 90}, -7777, -6338},
    {CURVE_5POINT | SMOOTH, {-100, -20, 40, -70, 90}, 3333, -4142},
    {CURVE_5POINT | SMOOTH, {-100, -20, 40, -70, 90}, 6000, -5856},
    {CURVE_5POINT | SMOOTH, {-100, -20, 40, -70, 90}, 9000, 5298},
    {CURVE_7POINT | SMOOTH, {-80, -60, -10, 0, 35, 70, 100}, -4321, -2285},
    {CURVE_7POINT | SMOOTH, {-80, -60, -10, 0, 35, 70, 100}, -100, -67},
    {CURVE_7POINT | SMOOTH, {-80, -60, -10, 0, 35, 70, 100}, 8000, 8234},
    {CURVE_13POINT | SMOOTH, {-100, -95, -80, -60, -30, -10, 0, 10, 30, 60, 80, 95, 100}, -5555, -6766},
    {CURVE_13POINT | SMOOTH, {-100, -95, -80, -60, -30, -10, 0, 10, 30, 60, 80, 95, 100}, 9999, 10000},
    {CURVE_EXPO | SMOOTH, {100, 0}, 5000, 1250},  // smoothing means nothing here
    {15, {100, 100, 100}, 12000, 10000},          // unknown types: only the clamp
    {15 | SMOOTH, {100, 100, 100}, -5000, -5000},
    {127, {}, -12000, -10000},
};

TEST(Curves, EvaluateTable)
{
    for (const Case &c : cases) {
        Curve curve = make_curve(c.type, c.points);
        EXPECT_EQ(c.expected, CURVE_Evaluate(c.x, &curve))
            << "type 0x" << std::hex << c.type << std::dec << " x " << c.x;
    }
}

// Steps by 100 because unsmoothed point curves work in whole percents; between those steps the
// identity does not hold, as the table's 150 giving 100 shows.
TEST(Curves, ThreePointLineIsTheIdentityOnWholePercents)
{
    Curve curve = make_curve(CURVE_3POINT, {-100, 0, 100});
    for (int32_t x = -10000; x <= 10000; x += 100)
        ASSERT_EQ(x, CURVE_Evaluate(x, &curve)) << x;
}

TEST(Curves, SmoothedStraightLineStaysOnTheLine)
{
    Curve curve = make_curve(CURVE_5POINT | SMOOTH, {-100, -50, 0, 50, 100});
    // The tolerance of 5 is 0.05 % of full travel and leaves room for integer rounding at each of
    // the 20001 positions.
    for (int32_t x = -10000; x <= 10000; x++)
        ASSERT_NEAR(x, CURVE_Evaluate(x, &curve), 5) << x;
}

TEST(Curves, SmoothedPeakIsFlatAndNotOvershot)
{
    Curve curve = make_curve(CURVE_5POINT | SMOOTH, {-100, 0, 60, 0, -100});
    int32_t top = CURVE_Evaluate(0, &curve);
    EXPECT_EQ(6000, top);
    // A cubic can swing above its points when its slope at the peak is not zero, so the whole
    // range is searched for a value over the middle point.
    for (int32_t x = -10000; x <= 10000; x++)
        ASSERT_LE(CURVE_Evaluate(x, &curve), top) << x;
    // Tells a rounded peak from a corner: straight lines to the neighbouring zero points, 5000
    // away, would already have dropped 6000 * 200 / 5000 = 240 here, far more than the 20 allowed.
    EXPECT_GE(CURVE_Evaluate(-200, &curve), top - 20);
    EXPECT_GE(CURVE_Evaluate(200, &curve), top - 20);
}

// The names and point counts depend on the type without its smoothing flag, as the flagged 5 Point
// row shows. A type outside the known ones is named Unknown and has no points.
TEST(Curves, NamesAndPointCounts)
{
    struct Row {
        uint32_t type;
        const char *name;
        unsigned points;
    };
    const Row rows[] = {
        {CURVE_NONE, "1-to-1", 0},
        {CURVE_FIXED, "Fixed", 0},
        {CURVE_MIN_MAX, "Min/Max", 1},
        {CURVE_ZERO_MAX, "Zero/Max", 1},
        {CURVE_GT_ZERO, "> 0", 1},
        {CURVE_LT_ZERO, "< 0", 1},
        {CURVE_ABSVAL, "ABSVAL", 1},
        {CURVE_EXPO, "EXPO -35", 2},
        {CURVE_DEADBAND, "Deadband", 2},
        {CURVE_3POINT, "3 Point", 3},
        {CURVE_5POINT | SMOOTH, "5 Point", 5},
        {CURVE_7POINT, "7 Point", 7},
        {CURVE_9POINT, "9 Point", 9},
        {CURVE_11POINT, "11 Point", 11},
        {CURVE_13POINT, "13 Point", 13},
        {15, "Unknown", 0},
        {127 | SMOOTH, "Unknown", 0},
    };
    for (const Row &r : rows) {
        // Each row gets -35 as its first point, but only the expo name shows it, so the other rows
        // also prove that the value does not leak into their names.
        Curve curve = make_curve(r.type, {-35});
        char buf[CURVE_NAME_SIZE];
        EXPECT_EQ(std::string(r.name), CURVE_GetName(buf, &curve)) << r.type;
        EXPECT_EQ(r.points, CURVE_NumPoints(&curve)) << r.type;
    }
}

}  // namespace
