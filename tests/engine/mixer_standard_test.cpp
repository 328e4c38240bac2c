/*
 * Checks how the standard mixer code rearranges a model: moving channels between protocol orders,
 * presetting switches, keeping the hold mixer last and validating mixer counts. The helpers fill
 * and read Model.mixers, and the tests compare the changed model and mapped_std_channels with what
 * is expected. Both are global, so the fixture rebuilds the model before each test. The functions
 * under test read Model.protocol, templates and limits, so those have to be set before the call.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/mixer_standard.h"
#include "engine/remap_channels.h"
#include "pages/main_layout.h"
#include "protocol/protocol.h"
#include "tests/engine/mixer_fixture.h"

namespace {

// Takes the first slot without a source, so on a fresh model the calls build the list in order.
// With no free slot it does nothing. The scalar of 100 passes the source at full size.
void add_mixer(unsigned src, unsigned dest, unsigned sw = 0)
{
    for (Mixer &m : Model.mixers) {
        if (m.src)
            continue;
        m.src = static_cast<uint8_t>(src);
        m.dest = static_cast<uint8_t>(dest);
        m.sw = static_cast<uint8_t>(sw);
        m.scalar = 100;
        m.flags = MIXER_APPLY_TRIM;
        return;
    }
}

// The switches of the mixers of `channel`, in slot order.
std::vector<unsigned> switches_of(unsigned channel)
{
    std::vector<unsigned> sw;
    for (const Mixer &m : Model.mixers) {
        if (m.src && m.dest == channel)
            sw.push_back(m.sw);
    }
    return sw;
}

// Gives the channel of the first mixer with exactly this source, inverted bit included, or -1 when
// there is none.
int dest_of(unsigned src)
{
    for (const Mixer &m : Model.mixers) {
        if (m.src == src)
            return m.dest;
    }
    return -1;
}

class StdMixerTest : public MixerModelTest {
protected:
    void SetUp() override
    {
        // Must come first, because the base clears the whole Model and would wipe the settings
        // below.
        MixerModelTest::SetUp();
        Model.protocol = PROTOCOL_DSMX;  // throttle first
        Model.mixer_mode = MIXER_STANDARD;
        for (unsigned c : {0u, 3u, 4u, 6u, 16u, 17u, 18u})
            Model.templates[c] = MIXERTEMPLATE_COMPLEX;
    }
};

}  // namespace

TEST_F(StdMixerTest, RemapMovesChannelsWithTheirSettings)
{
    // From THR, AIL, ELE, RUD, GEAR to AIL, ELE, THR, RUD, GEAR.
    add_mixer(INP_THROTTLE, 0);
    add_mixer(INP_AILERON, 1);
    add_mixer(INP_ELEVATOR, 2);
    Model.templates[1] = MIXERTEMPLATE_SIMPLE;
    Model.templates[2] = MIXERTEMPLATE_EXPO_DR;
    Model.limits[0].safetysw = INP_HOLD1;
    Model.limits[0].safetyval = -100;
    // Model.safety is indexed by source number, not by channel number, so channel 0 is found at
    // SRC_FIRST_CHANNEL.
    Model.safety[SRC_FIRST_CHANNEL] = SAFE_MIN;
    Model.timer[0].src = SRC_FIRST_CHANNEL;
    ELEM_SET(Model.elements[0], ELEM_BAR, 1, 1, 1);
    // A bar counts channels from 1 while a box counts from BOX_FIRST_CHANNEL. Channel 0 moves to
    // 2, so the bar goes from 1 to 3; channel 1 moves to 0, so the box goes back to the first
    // channel.
    ELEM_SET(Model.elements[1], ELEM_SMALLBOX, 2, 1, BOX_FIRST_CHANNEL + 1);
    // The new order comes from the protocol already stored in the model, and the argument names
    // the order the channels had before.
    Model.protocol = PROTOCOL_FRSKYX;
    RemapChannelsForProtocol(TAERG);

    EXPECT_EQ(2, dest_of(INP_THROTTLE));
    EXPECT_EQ(0, dest_of(INP_AILERON));
    EXPECT_EQ(1, dest_of(INP_ELEVATOR));
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[2]);
    EXPECT_EQ(MIXERTEMPLATE_SIMPLE, Model.templates[0]);
    EXPECT_EQ(MIXERTEMPLATE_EXPO_DR, Model.templates[1]);
    EXPECT_EQ(INP_HOLD1, Model.limits[2].safetysw);
    EXPECT_EQ(0, Model.limits[0].safetysw);
    EXPECT_EQ(SAFE_MIN, Model.safety[SRC_FIRST_CHANNEL + 2]);
    EXPECT_EQ(SRC_FIRST_CHANNEL + 2, Model.timer[0].src);
    EXPECT_EQ(3u, ELEM_SRC(Model.elements[0]));
    EXPECT_EQ(BOX_FIRST_CHANNEL, ELEM_SRC(Model.elements[1]));

    // The same order twice, or a protocol without one: nothing moves.
    const ModelRecord before = Model;
    RemapChannelsForProtocol(AETRG);
    Model.protocol = PROTOCOL_PPM;
    RemapChannelsForProtocol(TAERG);
    Model.protocol = PROTOCOL_FRSKYX;
    EXPECT_EQ(0, memcmp(&before, &Model, sizeof before));
}

TEST_F(StdMixerTest, SwitchMixersFollowTheSwitchPositions)
{
    add_mixer(INP_THROTTLE, 0);
    add_mixer(INP_AILERON, 16);
    // Turns the single mixer of each channel into one per switch position. The first has no switch
    // and acts as the base that the later ones replace when their position is on.
    STDMIXER_Preset();
    // FMODE has three positions, AIL DR two.
    EXPECT_EQ((std::vector<unsigned>{0, INP_FMOD1, INP_FMOD2}), switches_of(0));
    EXPECT_EQ((std::vector<unsigned>{0, INP_AILDR1}), switches_of(16));
}

TEST_F(StdMixerTest, HoldMixerStaysLast)
{
    // Later mixers overwrite earlier ones, so the hold mixer has to end the list to win over the
    // flight modes.
    for (unsigned sw : {0u, unsigned{INP_FMOD1}, unsigned{INP_FMOD2}, INP_HOLD0 | SRC_INVERTED})
        add_mixer(INP_THROTTLE, 18, sw);
    Model.limits[0].safetysw = INP_HOLD0 | SRC_INVERTED;
    STDMIXER_Preset();
    // The mapped switch is stored without the inverted bit that the safety switch carries.
    EXPECT_EQ(INP_HOLD0, mapped_std_channels.switches[SWITCHFUNC_HOLD]);
    EXPECT_EQ((std::vector<unsigned>{0, INP_FMOD1, INP_FMOD2, INP_HOLD0 | SRC_INVERTED}), switches_of(18));
}

TEST_F(StdMixerTest, ValidationCountsTheFunctionMixers)
{
    STDMIXER_Preset();
    // Three mixers on each of these six channels, together with the three cyclic channels below,
    // make a valid model.
    for (unsigned c : {0u, 18u, 4u, 16u, 17u, 3u}) {
        for (int k = 0; k < 3; k++)
            add_mixer(INP_THROTTLE, c);
    }
    for (unsigned c : {1u, 2u, 5u})
        Model.templates[c] = MIXERTEMPLATE_CYC1;
    EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
    // A fourth cyclic channel is one too many; setting it back to none leaves the Virt10 mixer as
    // the sole reason for the last failure.
    Model.templates[7] = MIXERTEMPLATE_CYC3;
    EXPECT_EQ(0, STDMIXER_ValidateTraditionModel());
    Model.templates[7] = MIXERTEMPLATE_NONE;
    add_mixer(INP_AILERON, 25);  // Virt10
    EXPECT_EQ(0, STDMIXER_ValidateTraditionModel());
}

TEST_F(StdMixerTest, ChannelOrderPutsThrottleAndCyclicWhereTheProtocolWants)
{
    Model.protocol = PROTOCOL_FRSKYX;  // AIL, ELE, THR
    Model.limits[0].safetysw = INP_HOLD1;
    Model.limits[0].safetyval = -110;
    add_mixer(INP_THROTTLE, 0);
    add_mixer(INP_AILERON, 25);
    // A timer that runs on the throttle stick is moved to the throttle's output channel, here
    // channel 2. Timer 0 has no source and must stay that way.
    Model.timer[1].src = INP_THROTTLE;
    STDMIXER_SetChannelOrderByProtocol();
    EXPECT_EQ(2, mapped_std_channels.throttle);
    EXPECT_EQ(0, mapped_std_channels.actual_aile);
    EXPECT_EQ(1, mapped_std_channels.actual_elev);
    EXPECT_EQ(INP_HOLD1, Model.limits[2].safetysw);
    EXPECT_EQ(-110, Model.limits[2].safetyval);
    EXPECT_EQ(0, Model.limits[0].safetysw);
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[2]);
    EXPECT_EQ(MIXERTEMPLATE_CYC1, Model.templates[0]);
    EXPECT_EQ(MIXERTEMPLATE_CYC2, Model.templates[1]);
    EXPECT_EQ(2, dest_of(INP_THROTTLE));
    EXPECT_EQ(-1, dest_of(INP_AILERON));  // Virt10's mixer is gone
    EXPECT_EQ(SRC_FIRST_CHANNEL + 2, Model.timer[1].src);
    EXPECT_EQ(0, Model.timer[0].src);
}
