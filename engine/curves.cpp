#include "engine/curves.h"

#include <iterator>

#include "platform/printf.h"

namespace {

constexpr int32_t FULL = 10000;  // 100 % on the system scale
constexpr int32_t PCT = 100;     // system units per percent

constexpr const char *curve_names[] = {
    "1-to-1",   "Fixed",   "Min/Max", "Zero/Max", "> 0",     "< 0",      "ABSVAL",   "EXPO",
    "Deadband", "3 Point", "5 Point", "7 Point",  "9 Point", "11 Point", "13 Point",
};
static_assert(std::size(curve_names) == CURVE_MAX + 1);

int32_t clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// x scaled from [c, c + m] (m > 0) onto [0, 10000]; also used with negative
// spans for the lower half.
int32_t stretch(int32_t x, int32_t c, int32_t m)
{
    return (x - c) * FULL / m;
}

int32_t above_zero(int32_t x, int32_t c)
{
    int32_t m = FULL - c;
    if (m <= 0 || x < c)
        return 0;
    return stretch(x, c, m);
}

int32_t below_zero(int32_t x, int32_t c)
{
    int32_t m = -c - FULL;
    if (m >= 0 || x > c)
        return 0;
    return (c - x) * FULL / m;
}

int32_t absolute_value(int32_t x, int32_t c)
{
    int32_t m = x < c ? -c - FULL : FULL - c;
    if (x < c ? m >= 0 : m <= 0)
        return 0;
    return stretch(x, c, m);
}

// Blend of the cube and the straight line, 0 <= a <= 10000, 0 < k <= 100.
uint32_t expo_blend(uint32_t a, uint32_t k)
{
    uint32_t cube = ((a * a) / 10000 * a) / 10000;
    return (k * cube + (100 - k) * a + 50) / 100;
}

int32_t expo(int32_t x, int8_t p_pos, int8_t p_neg)
{
    // A hand-edited file may hold any byte; the blend needs |k| <= 100.
    int32_t k = clamp(x >= 0 ? p_pos : p_neg, -100, 100);
    if (k == 0)
        return x;
    uint32_t a = static_cast<uint32_t>(x < 0 ? -x : x);
    int32_t y = k > 0 ? static_cast<int32_t>(expo_blend(a, static_cast<uint32_t>(k)))
                      : FULL - static_cast<int32_t>(expo_blend(FULL - a, static_cast<uint32_t>(-k)));
    return x < 0 ? -y : y;
}

// Dead zone of +-k tenths of a percent; the rest is stretched to full travel.
int32_t deadband(int32_t x, int8_t p_pos, int8_t p_neg)
{
    int32_t k = static_cast<uint8_t>(x >= 0 ? p_pos : p_neg);
    if (k == 0)
        return x;
    int32_t a = x < 0 ? -x : x;
    if (a < 10 * k)
        return 0;
    int32_t y = ((a - FULL) * 1000 + (1000 - k) * FULL) / (1000 - k);
    int32_t gain = y * FULL / a;
    return x * gain / FULL;
}

// Straight segments between the points, interpolated in whole percents.
int32_t interpolate(int32_t x, const int8_t *points, int32_t n)
{
    int32_t step = 2 * FULL / (n - 1);
    for (int32_t i = 0; i < n - 1; i++) {
        int32_t x0 = ((i * step - FULL) / PCT) * PCT;
        int32_t x1 = (((i + 1) * step - FULL) / PCT) * PCT;
        if (x >= x0 && x <= x1)
            return (points[i] + (points[i + 1] - points[i]) * (x - x0) / (x1 - x0)) * PCT;
    }
    return points[n - 1] * PCT;
}

// Tangent at point j of the monotone spline, in percent per point spacing
// scaled by 1024.
int32_t tangent(const int8_t *points, int32_t n, int32_t j)
{
    int32_t d = 200 / (n - 1);
    if (j == 0)
        return ((points[1] - points[0]) * 1024) / d;
    if (j == n - 1)
        return ((points[j] - points[j - 1]) * 1024) / d;
    int32_t s0 = ((points[j] - points[j - 1]) * 1024) / d;
    int32_t s1 = ((points[j + 1] - points[j]) * 1024) / d;
    // Flat at a peak, a valley or the edge of a plateau, so the curve does
    // not overshoot the points.
    if (s0 == 0 || s1 == 0 || (s0 < 0) != (s1 < 0))
        return 0;
    int32_t m = (s0 + s1) / 2;
    if ((m * 1024) / s0 > 3072)
        return 3 * s0;
    if ((m * 1024) / s1 > 3072)
        return 3 * s1;
    return m;
}

// Monotone cubic Hermite spline through the points; fixed point with
// 1024 = 1.0 (division truncates towards zero throughout).
int32_t spline(int32_t x, const int8_t *points, int32_t n)
{
    int32_t step = 2 * FULL / (n - 1);
    for (int32_t i = 0; i < n - 1; i++) {
        int32_t x0 = i * step - FULL;
        int32_t x1 = i == n - 2 ? FULL : x0 + step;
        if (x < x0 || x > x1)
            continue;
        int64_t y0 = points[i] * PCT;
        int64_t y1 = points[i + 1] * PCT;
        int64_t m0 = tangent(points, n, i);
        int64_t m1 = tangent(points, n, i + 1);
        int64_t h = x1 - x0;
        int64_t t = (static_cast<int64_t>(x - x0) * 1024) / h;
        int64_t t2 = (t * t) / 1024;
        int64_t t3 = (t2 * t) / 1024;
        int64_t h00 = 2 * t3 - 3 * t2 + 1024;
        int64_t h10 = t3 - 2 * t2 + t;
        int64_t h01 = 3 * t2 - 2 * t3;
        int64_t h11 = t3 - t2;
        return static_cast<int32_t>(
            (y0 * h00 + ((m0 * h10) / 1024) * h + ((m1 * h11) / 1024) * h + y1 * h01) / 1024);
    }
    return 0;
}

int32_t num_points(unsigned type)
{
    switch (type) {
    case CURVE_NONE:
    case CURVE_FIXED: return 0;
    case CURVE_EXPO:
    case CURVE_DEADBAND: return 2;
    default:
        if (type < CURVE_EXPO)
            return 1;
        return type <= CURVE_MAX ? static_cast<int32_t>(type) * 2 - 15 : 0;
    }
}

}  // namespace

int32_t CURVE_Evaluate(int32_t xval, const Curve *curve)
{
    unsigned type = CURVE_Type(curve);
    if (type == CURVE_NONE)
        return xval;
    int32_t x = clamp(xval, -FULL, FULL);
    const int8_t *p = curve->points;
    int32_t c = p[0] * PCT;
    switch (type) {
    case CURVE_FIXED: return FULL;
    case CURVE_MIN_MAX: return x < c ? -FULL : FULL;
    case CURVE_ZERO_MAX: return x < c ? 0 : FULL;
    case CURVE_GT_ZERO: return above_zero(x, c);
    case CURVE_LT_ZERO: return below_zero(x, c);
    case CURVE_ABSVAL: return absolute_value(x, c);
    case CURVE_EXPO: return expo(x, p[0], p[1]);
    case CURVE_DEADBAND: return deadband(x, p[0], p[1]);
    default: break;
    }
    int32_t n = num_points(type);
    if (n == 0)
        return x;  // unknown type: no points to read
    return CURVE_Smoothing(curve) ? spline(x, p, n) : interpolate(x, p, n);
}

const char *CURVE_GetName(char *str, const Curve *curve)
{
    unsigned type = CURVE_Type(curve);
    if (type == CURVE_EXPO) {
        tfp_snprintf(str, CURVE_NAME_SIZE, "EXPO %d", curve->points[0]);
        return str;
    }
    return CURVE_TypeName(type);
}

const char *CURVE_TypeName(unsigned type)
{
    return type <= CURVE_MAX ? curve_names[type] : "Unknown";
}

unsigned CURVE_NumPoints(const Curve *curve)
{
    return static_cast<unsigned>(num_points(CURVE_Type(curve)));
}
