// Subtrim: each output channel's subtrim, -50.0..50.0 in tenths.
#include <cstdlib>

#include "pages/pages.h"
#include "pages/standard/common_standard.h"
#include "platform/printf.h"

namespace {

// Describes the subtrim row as a signed 16-bit Limit field counted in tenths, with a formatter
// that puts in the decimal point.
const char *subtrim_text(char *buffer, int32_t value)
{
    // The sign is printed apart because -5 / 10 is 0 and would lose it: -5 gives "-0.5".
    int32_t magnitude = std::abs(value);
    tfp_snprintf(buffer, PAGE_ROW_TEXT, "%s%d.%d", value < 0 ? "-" : "", static_cast<int>(magnitude / 10),
                 static_cast<int>(magnitude % 10));
    return buffer;
}

constexpr StandardPage subtrim_page = {
    "Subtrim",
    {.field = PAGE_ROW_FIELD(Limit, FIELD_S16, subtrim),
     .min = -500,
     .max = 500,
     .step = 1,
     .large_step = 5,
     .text = subtrim_text,
     .label_text = STANDARD_ChannelLabel},
};

}  // namespace

void PAGE_SubtrimInit(int8_t)
{
    STANDARD_Init(&subtrim_page);
}
