// Tests over a fresh model (mixer_model.h); the records the tests change
// are put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include "tests/engine/mixer_model.h"
#include "tests/support/saved_records.h"

class MixerModelTest : public ::testing::Test {
protected:
    void SetUp() override { mixer_fresh_model(1000); }
    void TearDown() override
    {
        saved.restore();
        MIXER_RegisterTrimButtons();
        MIXER_Init();
    }
    SavedRecords saved;
};
