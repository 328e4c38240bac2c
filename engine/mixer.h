// The mixer: inputs through mixers, curves, trims and limits to channels.
#pragma once
#include <cstdint>

enum { NUM_RAW = 60 };

extern volatile int32_t raw[NUM_RAW];
extern volatile int32_t Channels[16];

void MIXER_Init();
void MIXER_CalcChannels();
int MIXER_SourceAsBoolean(unsigned src);
