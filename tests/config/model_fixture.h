// Model file tests: a file-system root in a temporary directory with the
// folders the model module reads, and the global records put back after
// each test.
#pragma once
#include <sys/stat.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "config/model.h"
#include "config/model_file.h"
#include "config/tx.h"
#include "engine/mixer.h"
#include "engine/model_load.h"
#include "platform/sim/sim.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"
#include "tests/support/fixture_dir.h"
#include "tests/support/saved_records.h"

class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SIM_Reset(1000);
        for (const char *d : {"models", "template", "layout", "modelico", "media"})
            mkdir(d, 0755);
        // No radio chip is fitted unless a test fits one.
        memset(Transmitter.module_enable, 0, sizeof Transmitter.module_enable);
        Transmitter.module_poweramp = 0;
    }
    void TearDown() override
    {
        saved_.restore();
        PROTOCOL_Load();
        MIXER_RegisterTrimButtons();
        MIXER_Init();
    }

    static void write(const std::string &path, const std::string &text) { FixtureDir::write(path, text); }
    static std::string read(const std::string &path) { return FixtureDir::read(path); }

    static std::string model_path(int n)
    {
        return n ? "models/model" + std::to_string(n) + ".ini" : "models/default.ini";
    }
    // Loads `text` as model n.
    static void load(const std::string &text, int n = 1)
    {
        write(model_path(n), text);
        CONFIG_ReadModel(n);
    }
    // The text the writer gives for the current model, written as model n.
    static std::string written(int n = 9)
    {
        EXPECT_EQ(1, CONFIG_WriteModel(n));
        return read(model_path(n));
    }
    // Merges `text` as a template; 1 when every line was accepted.
    static int merge(const std::string &text)
    {
        write("template/t.ini", text);
        return CONFIG_ReadTemplate("t.ini");
    }
    static unsigned used_mixers()
    {
        unsigned n = 0;
        for (const Mixer &m : Model.mixers)
            n += m.src != 0;
        return n;
    }
    static bool same_model(const ModelRecord &a, const ModelRecord &b)
    {
        return memcmp(&a, &b, sizeof a) == 0;
    }

    FixtureDir dir_;

private:
    SavedRecords saved_;
};
