// Tests over a fresh model (mixer_model.h); the records the tests change
// are put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include "tests/engine/mixer_model.h"

class MixerModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_model = Model;
        saved_tx = Transmitter;
        mixer_fresh_model(1000);
    }
    void TearDown() override
    {
        Model = saved_model;
        Transmitter = saved_tx;
        MIXER_RegisterTrimButtons();
        MIXER_Init();
    }
    ModelRecord saved_model;
    TransmitterRecord saved_tx;
};
