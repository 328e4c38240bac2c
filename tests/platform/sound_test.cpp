// The buzzer's audio side on a buffer: what SOUND_Fill plays after the
// requests of platform/sound.h.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sound.h"
#include "platform/sound_stream.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// One period of a sine of `size` samples at `volume` percent, sample k.
float sine(int k, int size, unsigned volume)
{
    return static_cast<float>(std::sin(2 * PI * k / size) * volume / 100.0);
}

// Plays `frames` frames; both outputs of every frame must be equal.
std::vector<float> play(unsigned frames, bool *still_playing = nullptr)
{
    std::vector<float> out(2 * frames + 2, 99.0f);
    bool playing = SOUND_Fill(out.data(), frames);
    if (still_playing)
        *still_playing = playing;
    EXPECT_EQ(out[2 * frames], 99.0f) << "wrote past the buffer";
    std::vector<float> left(frames);
    for (unsigned i = 0; i < frames; i++) {
        EXPECT_EQ(out[2 * i], out[2 * i + 1]) << "frame " << i;
        left[i] = out[2 * i];
    }
    return left;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { SOUND_Init(); }
    void TearDown() override { SOUND_Stop(); }
};

TEST_F(SoundTest, TableSizeFollowsTheFrequencyWithinTheTable)
{
    struct Case {
        unsigned frequency;
        int size;  // 0: silence
    };
    // 44100 / f, at most 250 samples (177 Hz would need 249, lower ones
    // more than the table holds) and at least 2; silence at 0 Hz and
    // above half the sample rate.
    const Case cases[] = {
        {440, 100}, {441, 100}, {220, 200}, {262, 168}, {177, 249}, {176, 250}, {50, 250},
        {1, 250},   {7902, 5},  {22050, 2}, {0, 0},     {22051, 0}, {65600, 0}, {100000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frequency);
        SOUND_Init();
        EXPECT_EQ(SOUND_TableSize(c.frequency), c.size ? c.size : 250);
        SOUND_SetFrequency(c.frequency, 100);
        SOUND_Start(10, nullptr);
        bool playing;
        std::vector<float> out = play(441, &playing);
        EXPECT_FALSE(playing);
        for (int i = 0; i < 441; i++) {
            float want = c.size ? sine(i % c.size, c.size, 100) : 0.0f;
            ASSERT_NEAR(out[i], want, 1e-6) << "frame " << i;
        }
    }
}

TEST_F(SoundTest, NoteLastsMsTimes44100Over1000Frames)
{
    struct Case {
        unsigned ms;
        unsigned frames;
    };
    // 100000 ms is past where ms * 44100 overflows 32 bits.
    const Case cases[] = {{1, 44}, {7, 308}, {100, 4410}, {2550, 112455}, {100000, 4410000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ms);
        SOUND_SetFrequency(441, 100);
        SOUND_Start(c.ms, nullptr);
        bool playing;
        play(c.frames - 1, &playing);
        EXPECT_TRUE(playing);
        play(1, &playing);
        EXPECT_FALSE(playing);
        std::vector<float> after = play(64, &playing);
        EXPECT_FALSE(playing);
        for (float s : after)
            ASSERT_EQ(s, 0.0f);
    }
}

// The next-note function below plays these notes in turn, then ends.
struct ChainNote {
    unsigned frequency, ms;
};
const ChainNote *chain;
int chain_calls;

uint16_t chain_next()
{
    const ChainNote &n = chain[chain_calls++];
    if (n.ms)
        SOUND_SetFrequency(n.frequency, 80);
    return static_cast<uint16_t>(n.ms);
}

TEST_F(SoundTest, NotesChainThroughTheNextNoteFunctionUntilItReturnsZero)
{
    // 10 ms of 441 Hz, 20 ms of rest, 10 ms of 882 Hz (50 samples).
    const ChainNote notes[] = {{0, 20}, {882, 10}, {0, 0}};
    chain = notes;
    chain_calls = 0;
    SOUND_SetFrequency(441, 80);
    SOUND_Start(10, chain_next);
    bool playing;
    std::vector<float> out = play(441 + 882 + 441 + 100, &playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(chain_calls, 3);
    for (int i = 0; i < 441; i++)
        ASSERT_NEAR(out[i], sine(i % 100, 100, 80), 1e-6) << "frame " << i;
    for (int i = 441; i < 441 + 882; i++)
        ASSERT_EQ(out[i], 0.0f) << "frame " << i;
    // Each chained note begins at the start of its period.
    for (int i = 0; i < 441; i++)
        ASSERT_NEAR(out[441 + 882 + i], sine(i % 50, 50, 80), 1e-6) << "frame " << i;
    for (int i = 441 + 882 + 441; i < static_cast<int>(out.size()); i++)
        ASSERT_EQ(out[i], 0.0f) << "frame " << i;
    play(1000);
    EXPECT_EQ(chain_calls, 3) << "asked for a note after the tune ended";
}

TEST_F(SoundTest, ZeroLengthNoteEndsAtOnce)
{
    const ChainNote notes[] = {{441, 100}, {0, 0}};
    chain = notes;
    chain_calls = 0;
    SOUND_SetFrequency(441, 100);
    SOUND_Start(0, chain_next);
    bool playing;
    std::vector<float> out = play(64, &playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(chain_calls, 0);
    for (float s : out)
        ASSERT_EQ(s, 0.0f);
}

TEST_F(SoundTest, NewStartKeepsThePositionWrappedIntoAShorterTable)
{
    SOUND_SetFrequency(220, 100);  // 200 samples
    SOUND_Start(1000, nullptr);
    play(130);
    SOUND_SetFrequency(441, 100);  // 100 samples: position 130 is 30 there
    SOUND_Start(1000, nullptr);
    std::vector<float> out = play(100);
    for (int i = 0; i < 100; i++)
        ASSERT_NEAR(out[i], sine((30 + i) % 100, 100, 100), 1e-6) << "frame " << i;
}

TEST_F(SoundTest, VolumeScalesTheWaveAndStopsAt100)
{
    const unsigned volumes[][2] = {{50, 50}, {0, 0}, {100, 100}, {250, 100}, {~0u, 100}};
    for (const auto &v : volumes) {
        SCOPED_TRACE(v[0]);
        SOUND_Init();
        SOUND_SetFrequency(441, v[0]);
        SOUND_Start(10, nullptr);
        std::vector<float> out = play(26);
        EXPECT_NEAR(out[25], v[1] / 100.0, 1e-6);  // the crest of the sine
    }
}

TEST_F(SoundTest, StopAndNewStartReplaceWhatPlays)
{
    const ChainNote notes[] = {{882, 100}, {0, 0}};
    chain = notes;
    chain_calls = 0;
    SOUND_SetFrequency(441, 100);
    SOUND_Start(10, chain_next);
    play(100);
    SOUND_Stop();
    bool playing;
    std::vector<float> out = play(1000, &playing);
    EXPECT_FALSE(playing);
    for (float s : out)
        ASSERT_EQ(s, 0.0f);

    SOUND_Start(10, chain_next);
    play(100);
    SOUND_Start(10, nullptr);  // the new one has no next note
    play(1000, &playing);
    EXPECT_FALSE(playing);
    EXPECT_EQ(chain_calls, 0);
}

}  // namespace
