// Curves: the response a mixer applies to its source value.
//
// Values are on the system scale (10000 = 100 %); a curve's points are
// percentages. CURVE_Evaluate runs in interrupt context.
#pragma once
#include <cstdint>

#include "config/model.h"

enum CurveType : uint32_t {
    CURVE_NONE = 0,  // "1-to-1"
    CURVE_FIXED,
    CURVE_MIN_MAX,
    CURVE_ZERO_MAX,
    CURVE_GT_ZERO,
    CURVE_LT_ZERO,
    CURVE_ABSVAL,
    CURVE_EXPO,
    CURVE_DEADBAND,
    CURVE_3POINT,
    CURVE_5POINT,
    CURVE_7POINT,
    CURVE_9POINT,
    CURVE_11POINT,
    CURVE_13POINT,
    CURVE_MAX = CURVE_13POINT,
};

constexpr uint32_t CURVE_TYPE_MASK = 0x7F;
constexpr uint32_t CURVE_SMOOTHING_FLAG = 0x80;
constexpr int CURVE_NAME_SIZE = 16;  // enough for "EXPO -128"

inline unsigned CURVE_Type(const Curve *curve)
{
    return curve->type & CURVE_TYPE_MASK;
}
inline bool CURVE_Smoothing(const Curve *curve)
{
    return (curve->type & CURVE_SMOOTHING_FLAG) != 0;
}
// Sets the type and keeps the smoothing flag.
inline void CURVE_SetType(Curve *curve, unsigned type)
{
    curve->type = (curve->type & CURVE_SMOOTHING_FLAG) | (type & CURVE_TYPE_MASK);
}
inline void CURVE_SetSmoothing(Curve *curve, bool on)
{
    curve->type = (curve->type & CURVE_TYPE_MASK) | (on ? CURVE_SMOOTHING_FLAG : 0);
}

int32_t CURVE_Evaluate(int32_t xval, const Curve *curve);
// The curve's name: a constant text, or the EXPO name formatted into `str`
// (CURVE_NAME_SIZE bytes).
const char *CURVE_GetName(char *str, const Curve *curve);
// The type's name without parameters ("EXPO" for the expo curves), as
// model files store it; "Unknown" past the last type.
const char *CURVE_TypeName(unsigned type);
// Number of parameters the type uses; 0 for an unknown type.
unsigned CURVE_NumPoints(const Curve *curve);
