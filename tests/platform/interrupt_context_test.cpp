// Nothing that runs in the emulated interrupt may allocate memory: this
// binary counts every allocation made while the interrupt runs.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "config/model.h"
#include "config/tx.h"
#include "engine/main.h"
#include "engine/mixer.h"
#include "platform/air/air.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "platform/sim/radio_capture.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"
#include "platform/sound.h"
#include "platform/stubs.h"
#include "protocol/chips/a7105.h"
#include "protocol/chips/cc2500.h"
#include "protocol/chips/chip_select.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/chips/nrf24l01.h"
#include "protocol/family.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"
#include "protocol/registry.h"
#include "tests/support/saved_records.h"

namespace {
int allocations_in_interrupt;
}

void *operator new(size_t size)
{
    if (SIM_InInterrupt())
        allocations_in_interrupt++;
    if (void *p = malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The replacement pair allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept
{
    free(p);
}

void operator delete(void *p, size_t) noexcept
{
    free(p);
}
#pragma GCC diagnostic pop

namespace {

uint16_t protocol_step()
{
    return 3;
}

TEST(InterruptContext, TicksAndCallbacksDoNotAllocate)
{
    SIM_Reset(0);
    CLOCK_Init();
    MIXER_Init();
    CLOCK_SetMediumPriorityWork(medium_priority_cb);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    CLOCK_StartTimer(50, protocol_step);
    uint64_t before = SIM_InterruptCount();
    allocations_in_interrupt = 0;
    for (int i = 0; i < 2000; i++)
        SIM_Step();
    EXPECT_GT(SIM_InterruptCount() - before, 900u);
    EXPECT_EQ(0, allocations_in_interrupt);
    HOST_StopInterrupt();
}

int framework_steps;

// What a protocol callback may call from the framework.
uint16_t protocol_framework_step()
{
    static int32_t sink;
    framework_steps++;
    PROTO_CS_LO(MODULE_CC2500);
    sink += scale_channel(0, 0, 1023);
    PROTO_CS_HI(MODULE_CC2500);
    if (PROTOCOL_Binding())
        PROTOCOL_SetBindState(PROTOCOL_SticksMoved(0) ? 0 : 1000);
    else
        PROTOCOL_SetBindState(-1);
    return 2;
}

TEST(InterruptContext, ProtocolFrameworkCallsDoNotAllocate)
{
    SIM_Reset(0);
    CLOCK_Init();
    CLOCK_StartTimer(50, protocol_framework_step);
    allocations_in_interrupt = 0;
    framework_steps = 0;
    for (int i = 0; i < 1000; i++)
        SIM_Step();
    EXPECT_GT(framework_steps, 400);
    EXPECT_EQ(0, allocations_in_interrupt);
    CLOCK_StopTimer();
    PROTOCOL_SetBindState(0);
    HOST_StopInterrupt();
}

// Every chip layer's packet path, recorded by the radio capture.
uint16_t radio_step()
{
    uint8_t packet[16] = {1, 2, 3};
    volatile uint16_t pulses[] = {1500, 1500, 0};
    CYRF_WriteDataPacket(packet);
    A7105_WriteData(packet, 16, 5);
    CC2500_WriteData(packet, 16);
    XN297_WritePayload(packet, 10);
    XN297_WriteEnhancedPayload(packet, 10, 0, 0);
    HS6200_WritePayload(packet, 10);
    PPM_Enable(400, pulses);
    HID_Write(reinterpret_cast<const int8_t *>(packet), 9);
    return 2;
}

TEST(InterruptContext, RadioDriversAndTheirCaptureDoNotAllocate)
{
    SIM_Reset(0);
    SIM_ClearRadioCapture();
    CLOCK_Init();
    CLOCK_StartTimer(150, radio_step);
    allocations_in_interrupt = 0;
    for (int i = 0; i < 400; i++)
        SIM_Step();
    CLOCK_StopTimer();
    EXPECT_EQ(0, allocations_in_interrupt);
    EXPECT_GT(SIM_TakeAirEntries().size(), 100u);
    HOST_StopInterrupt();
    SIM_ClearRadioCapture();
}

// The protocol family's modules, PPM out and the USB joystick, binding and
// flying, each until it has sent a few frames.
TEST(InterruptContext, FamilyModulesAndOutputsDoNotAllocate)
{
    SavedRecords saved;
    SIM_Reset(0);
    SIM_ClearRadioCapture();
    CLOCK_Init();
    for (unsigned id = 1; id < PROTOCOL_COUNT; id++) {
        if (!FAMILY_Has(id) && id != PROTOCOL_PPM && id != PROTOCOL_USBHID)
            continue;
        SCOPED_TRACE(PROTOCOL_GetName(id));
        memset(&Model, 0, sizeof Model);
        Model.protocol = id;
        Model.num_channels = 16;
        allocations_in_interrupt = 0;
        PROTOCOL_GetEntry(id)->cmds(PROTO_CMD_BIND);
        size_t sent = 0;
        for (int i = 0; i < 120000 && sent < 3; i++) {
            SIM_Step();
            sent += SIM_TakeAirEntries().size();
        }
        PROTOCOL_GetEntry(id)->cmds(PROTO_CMD_DEINIT);
        PROTOCOL_SetBindState(0);
        EXPECT_GE(sent, 3u);
        EXPECT_EQ(0, allocations_in_interrupt);
    }
    CLOCK_StopTimer();
    HOST_StopInterrupt();
    SIM_ClearRadioCapture();
}

// DOVE's callback on both paths: binding, data, beacons, hopping and the
// telemetry reception with its made-up packets.
TEST(InterruptContext, DoveCallbackDoesNotAllocate)
{
    const ModelRecord saved = Model;
    const TransmitterRecord saved_tx = Transmitter;
    Transmitter.module_enable[MODULE_CYRF6936] = {1, 0};
    SIM_Reset(0);
    SIM_ClearRadioCapture();
    CLOCK_Init();
    Model.protocol = PROTOCOL_DOVE;
    Model.num_channels = 12;
    Model.fixed_id = 0;
    for (int16_t telemetry : {0, 2}) {
        Model.proto_opts[0] = telemetry;
        PROTOCOL_Init(1);
        allocations_in_interrupt = 0;
        for (int i = 0; i < 60000; i++)
            SIM_Step();
        EXPECT_EQ(0, allocations_in_interrupt) << "telemetry option " << telemetry;
        EXPECT_GE(SIM_TakeAirEntries().size(), 24u);
    }
    PROTOCOL_DeInit();
    HOST_StopInterrupt();
    SIM_ClearRadioCapture();
    Model = saved;
    Transmitter = saved_tx;
    PROTOCOL_Load();
}

// The receivers at the other end of the air run in the interrupt with the
// radio code that feeds them: every protocol that has one, each kind, until
// it has decoded a few packets, and again after being switched off and on
// in flight as the window's F9 does (from the main loop, between ticks).
TEST(InterruptContext, ReceiversDoNotAllocate)
{
    SavedRecords saved;
    SIM_Reset(0);
    SIM_ClearRadioCapture();
    CLOCK_Init();
    for (mcu_pin &p : Transmitter.module_enable)
        p = {1, 0};
    Transmitter.module_enable[MODULE_MULTIMOD] = {0, 0};
    unsigned receivers = 0;
    for (unsigned id = 1; id < PROTOCOL_COUNT; id++) {
        for (unsigned kind = 0; kind < AIR_ReceiverKinds(id); kind++) {
            SCOPED_TRACE(testing::Message() << PROTOCOL_GetName(id) << " kind " << kind + 1);
            receivers++;
            memset(&Model, 0, sizeof Model);
            Model.protocol = static_cast<uint8_t>(id);
            Model.num_channels = 8;
            ASSERT_TRUE(AIR_SetReceiver(AIR_RECEIVER_ON, id, kind));
            PROTOCOL_Init(1);
            allocations_in_interrupt = 0;
            // Until a few packets were decoded (the slowest binds for minutes of timer units).
            auto decode = [](uint32_t packets) {
                const uint32_t until = AIR_GetReceiverStats().decoded + packets;
                for (int i = 0; i < 1500000 && AIR_GetReceiverStats().decoded < until; i++)
                    SIM_Step();
                return AIR_GetReceiverStats().decoded >= until;
            };
            EXPECT_TRUE(decode(3));
            for (int toggle = 0; toggle < 10; toggle++) {
                AIR_SetReceiver(AIR_RECEIVER_OFF, id);
                for (int i = 0; i < 37 * toggle; i++)
                    SIM_Step();
                AIR_SetReceiver(AIR_RECEIVER_ON, id, kind);
                for (int i = 0; i < 53; i++)
                    SIM_Step();
            }
            EXPECT_TRUE(decode(3)) << "decodes again after being switched off and on";
            EXPECT_EQ(0, allocations_in_interrupt);
            PROTOCOL_DeInit();
            AIR_Reset();
            SIM_TakeAirEntries();
            SIM_TakeSpiFrames();
        }
    }
    EXPECT_GE(receivers, 10u);
    CLOCK_StopTimer();
    HOST_StopInterrupt();
    SIM_ClearRadioCapture();
    saved.restore();
    PROTOCOL_Load();
}

// The buzzer's requests as the mixer's beep and the trims make them: a
// tone, a chained one and a stop, each from the interrupt.
unsigned sound_steps;

uint16_t chained_note()
{
    SOUND_SetFrequency(880, 50);
    return 2;
}

uint16_t sounding_step()
{
    switch (sound_steps++ % 3) {
    case 0:
        SOUND_SetFrequency(3951, 70);
        SOUND_StartWithoutVibrating(4, nullptr);
        break;
    case 1:
        SOUND_SetFrequency(1300, 70);
        SOUND_Start(2, chained_note);
        break;
    default: SOUND_Stop(); break;
    }
    return 3;
}

TEST(InterruptContext, SoundRequestsDoNotAllocate)
{
    SIM_Reset(0);
    SOUND_Init();
    CLOCK_Init();
    CLOCK_StartTimer(50, sounding_step);
    sound_steps = 0;
    allocations_in_interrupt = 0;
    for (int i = 0; i < 2000; i++)
        SIM_Step();
    EXPECT_GT(sound_steps, 600u);
    EXPECT_GT(SIM_LastTone().starts, 400u);  // the requests were taken up
    EXPECT_EQ(0, allocations_in_interrupt);
    CLOCK_StopTimer();
    SOUND_Stop();
    HOST_StopInterrupt();
}

}  // namespace
