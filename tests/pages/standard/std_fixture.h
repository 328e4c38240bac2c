// The standard-mode pages on the page fixture: a helicopter made from the
// shipped standard template on a protocol whose order is THR, AIL, ELE,
// RUD, GEAR, with the switch assignments of a model load.
#pragma once
#include <filesystem>

#include "config/model_file.h"
#include "engine/mixer.h"
#include "engine/mixer_standard.h"
#include "engine/model_load.h"
#include "pages/standard/common_standard.h"
#include "protocol/protocol.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/fixture_dir.h"
#include "tests/support/saved_records.h"

class StdPageTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        std::filesystem::copy(FixtureDir::shipped("template"), "template");
        Model.protocol = PROTOCOL_DSMX;
        Model.num_channels = 7;
        PROTOCOL_Load();
        ASSERT_EQ(1, CONFIG_ReadTemplate("heli_std.ini"));
    }
    void TearDown() override
    {
        PageTest::TearDown();
        saved_.restore();
        PROTOCOL_Load();
        MIXER_Init();
    }
    // Opens page `id` from the model menu, as the menu would.
    static void open(unsigned id)
    {
        PAGE_ChangeByID(PAGEID_MENU, 1);
        PAGE_ChangeByID(id, -1);
        refresh();
    }
    // The used mixers of `channel` in slot order.
    static unsigned mixers_of(unsigned channel, Mixer *out = nullptr)
    {
        Mixer buffer[NUM_MIXERS];
        return MIXER_GetMixers(channel, out ? out : buffer, NUM_MIXERS);
    }

    SavedRecords saved_;
    FixtureDir dir_;
};
