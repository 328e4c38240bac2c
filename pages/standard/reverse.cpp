// Reverse: each output channel "Normal" or "Reversed".
#include "engine/mixer.h"
#include "pages/pages.h"
#include "pages/standard/common_standard.h"

namespace {

// Lets the shared standard page show and edit a single bit, CH_REVERSE in the flags of a channel's
// Limit, as a row value of 0 or 1.
int32_t get_reverse(const void *limit)
{
    return (static_cast<const Limit *>(limit)->flags & CH_REVERSE) != 0;
}

void set_reverse(void *limit, int32_t on)
{
    auto *l = static_cast<Limit *>(limit);
    // The flag bits share one byte, so only CH_REVERSE is set or cleared and the others are kept.
    l->flags = static_cast<uint8_t>(on ? l->flags | CH_REVERSE : l->flags & ~CH_REVERSE);
}

const char *reverse_text(char *, int32_t on)
{
    return on ? "Reversed" : "Normal";
}

constexpr StandardPage reverse_page = {
    "Reverse",
    {.min = 0,
     .max = 1,
     .text = reverse_text,
     .get = get_reverse,
     .set = set_reverse,
     .label_text = STANDARD_ChannelLabel},
};

}  // namespace

void PAGE_ReverseInit(int8_t)
{
    STANDARD_Init(&reverse_page);
}
