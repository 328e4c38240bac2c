#include "engine/mixer.h"

volatile int32_t raw[NUM_RAW];
volatile int32_t Channels[16];

void MIXER_Init() {}
void MIXER_CalcChannels() {}

int MIXER_SourceAsBoolean(unsigned src)
{
    if (src == 0)
        return 0;
    return raw[src & 0x7F] > -9000;
}
