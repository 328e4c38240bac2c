// Runs each chip layer's packet step (bench/chip_steps.h) a fixed number of
// times in a function of its own, so that bench/chips-callgrind.sh can
// count the instructions per packet with callgrind's --toggle-collect.
#include <cstdio>

#include "bench/chip_steps.h"
#include "platform/sim/radio_capture.h"

constexpr int STEPS = 1000;

#define COUNTED(layer)                                                                                       \
    __attribute__((noinline)) void count_##layer()                                                           \
    {                                                                                                        \
        for (int i = 0; i < STEPS; i++)                                                                      \
            chip_steps::layer##_step();                                                                      \
    }
COUNTED(cyrf)
COUNTED(a7105)
COUNTED(cc2500)
COUNTED(nrf24l01)
COUNTED(xn297)
COUNTED(xn297_enhanced)
COUNTED(hs6200)

int main()
{
    chip_steps::setup();
    count_cyrf();
    count_a7105();
    count_cc2500();
    count_nrf24l01();
    count_xn297();
    count_xn297_enhanced();
    count_hs6200();
    SIM_ClearRadioCapture();
    printf("%d steps per layer\n", STEPS);
    return 0;
}
