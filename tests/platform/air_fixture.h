// The protocol clock with the air's receiver at the other end: channels
// zeroed, nothing on the air yet, and the air forgotten after each test;
// the receiver's servo outputs read back in µs.
#pragma once
#include <vector>

#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/sim/radio_capture.h"
#include "tests/protocol/protocol_fixture.h"

class AirTest : public ProtocolClockTest {
protected:
    void SetUp() override
    {
        ProtocolClockTest::SetUp();
        for (auto &c : Channels)
            c = 0;
        SIM_TakeAirEntries();
    }
    void TearDown() override
    {
        AIR_Reset();
        ProtocolClockTest::TearDown();
    }
    // The receiver's servo outputs now, in µs.
    static std::vector<int> servos()
    {
        int us[AIR_MAX_SERVOS];
        unsigned n = AIR_Servos(us, AIR_MAX_SERVOS, CLOCK_getms());
        return {us, us + n};
    }
};

// The µs a receiver shows for channel value `value` (±10000 = ±100 %).
inline int servo_us(int32_t value)
{
    return AIR_SERVO_CENTRE_US + value * AIR_SERVO_SPAN_US / 10000;
}
