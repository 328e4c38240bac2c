// Power cuts and failing writes while the firmware saves: whatever
// happens, each of the model file and tx.ini is the old text or the new
// one, a temporary file is never read as a real one, and a failed save is
// tried again at the next save point.
//
// TAVROLIN_SAVE_CUTS=N runs N cuts instead of the quick default (bench/).
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "config/file_writer.h"
#include "config/model.h"
#include "config/model_file.h"
#include "config/tx.h"
#include "config/tx_file.h"
#include "engine/mixer.h"
#include "engine/model_load.h"
#include "platform/sim/sim.h"
#include "protocol/protocol.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fixture_dir.h"
#include "tests/support/saved_records.h"

namespace {

constexpr char MODEL_FILE[] = "models/model1.ini";
constexpr char MODEL_TEMP[] = "models/model1.ini.tmp";
constexpr char TX_TEMP[] = "tx.ini.tmp";

// Version `v` of the two records: the model's name and one setting of
// the transmitter carry the number.
void set_version(unsigned v)
{
    snprintf(Model.name, sizeof Model.name, "Cut%u", v);
    Transmitter.batt_warning_interval = static_cast<uint16_t>(v);
}

// The versions the files on disk hold, as the firmware reads them at the
// next start; -1 for a file that does not read back to its own text (a
// mix or a truncation).
struct OnDisk {
    long model;
    long tx;
};

OnDisk versions_on_disk()
{
    OnDisk found{-1, -1};
    std::string model_text = FixtureDir::read(MODEL_FILE);
    std::string tx_text = FixtureDir::read("tx.ini");
    CONFIG_LoadTx();
    CONFIG_ReadModel(1);
    unsigned model_v = 0;
    // Both written again from what was read: the same bytes, or the file
    // had lost or mixed something.
    EXPECT_EQ(1, CONFIG_WriteModel(9));
    if (FixtureDir::read("models/model9.ini") != model_text)
        ADD_FAILURE() << "the model file does not read back to its text:\n" << model_text;
    else if (sscanf(Model.name, "Cut%u", &model_v) == 1)
        found.model = model_v;
    remove("models/model9.ini");
    long tx_v = Transmitter.batt_warning_interval;
    EXPECT_EQ(1, CONFIG_WriteTx());
    if (FixtureDir::read("tx.ini") != tx_text)
        ADD_FAILURE() << "tx.ini does not read back to its text:\n" << tx_text;
    else
        found.tx = tx_v;
    return found;
}

class SaveCutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(FixtureDir::shipped_root(), dir_.path(),
                              std::filesystem::copy_options::recursive);
        SIM_Reset(1000);
        CONFIG_LoadTx();
        CONFIG_ReadModel(1);
        set_version(0);
        ASSERT_EQ(1, CONFIG_SaveIfNeeded());
    }
    void TearDown() override
    {
        saved_.restore();
        PROTOCOL_Load();
        MIXER_RegisterTrimButtons();
        MIXER_Init();
    }

    FixtureDir dir_;
    SavedRecords saved_;
};

// A child saves versions 1, 2, 3... in a loop and reports each one done;
// it is killed at a random moment. The files then hold the last version
// reported or the one after it.
TEST_F(SaveCutsTest, KilledWhileSavingLeavesTheOldOrTheNewFiles)
{
    const char *env = getenv("TAVROLIN_SAVE_CUTS");
    int runs = env ? atoi(env) : 40;
    unsigned seed = static_cast<unsigned>(getpid());
    std::mt19937 rng(seed);
    unsigned start_version = 0;
    OnDisk before{0, 0};
    for (int run = 0; run < runs; run++) {
        int pipe_fd[2];
        ASSERT_EQ(0, pipe(pipe_fd));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipe_fd[0]);
            for (unsigned v = start_version + 1;; v++) {
                set_version(v);
                if (!CONFIG_SaveIfNeeded())
                    _exit(3);
                if (write(pipe_fd[1], &v, sizeof v) != sizeof v)
                    _exit(4);
            }
        }
        close(pipe_fd[1]);
        // The first saves come within a millisecond or so of the start.
        usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: " << status;
        unsigned last_done = start_version;
        unsigned v;
        while (read(pipe_fd[0], &v, sizeof v) == sizeof v)
            last_done = v;
        close(pipe_fd[0]);

        // The model is saved first, tx.ini next: each on its own holds
        // the last version saved or the one being saved (before the first
        // save of a run, the one it held before).
        OnDisk on_disk = versions_on_disk();
        auto allowed = [&](long found, long before) {
            long done = last_done;
            return found == done + 1 || found == (last_done == start_version ? before : done);
        };
        ASSERT_TRUE(allowed(on_disk.model, before.model)) << "seed " << seed << " run " << run << ": saved "
                                                          << last_done << ", model file " << on_disk.model;
        ASSERT_TRUE(allowed(on_disk.tx, before.tx))
            << "seed " << seed << " run " << run << ": saved " << last_done << ", tx.ini " << on_disk.tx;
        // The next start works on from what it read, over any temporary
        // file the cut left behind.
        before = on_disk;
        start_version = static_cast<unsigned>(std::max(on_disk.model, on_disk.tx));
    }
    EXPECT_GT(start_version, 0u) << "no save ever finished";
}

// Writes that fail part-way (a file-size limit: EFBIG at any byte; a full
// disk: ENOSPC) keep both old files, leave no temporary file, report the
// failure, and the next save point writes the new version.
TEST_F(SaveCutsTest, FailingWritesKeepTheOldFilesAndAreRetried)
{
    const std::string old_model = FixtureDir::read(MODEL_FILE);
    const std::string old_tx = FixtureDir::read("tx.ini");
    set_version(1);
    ASSERT_EQ(1, CONFIG_WriteModel(9));
    const std::string new_model = FixtureDir::read("models/model9.ini");
    remove("models/model9.ini");
    ASSERT_LT(old_tx.size(), new_model.size()) << "the limits below cover both files";

    for (size_t limit :
         {size_t{0}, size_t{1}, size_t{64}, old_tx.size() - 1, new_model.size() / 2, new_model.size() - 1}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        {
            FileSizeLimit cap(limit);
            EXPECT_EQ(0, CONFIG_SaveIfNeeded());
        }
        std::string model_now = FixtureDir::read(MODEL_FILE);
        std::string tx_now = FixtureDir::read("tx.ini");
        EXPECT_EQ(old_model, model_now);
        EXPECT_TRUE(tx_now == old_tx || tx_now.find("\nbatt_warning_interval=1\n") != std::string::npos)
            << "tx.ini is neither the old nor the new text:\n"
            << tx_now;
        EXPECT_FALSE(FixtureDir::exists(MODEL_TEMP));
        EXPECT_FALSE(FixtureDir::exists(TX_TEMP));
        EXPECT_TRUE(CONFIG_IsModelChanged()) << "a failed save must not count as saved";
    }

    // A link at the temporary name (here to a device that refuses every
    // write) is replaced, never written through: the save succeeds.
    ASSERT_EQ(0, symlink("/dev/full", MODEL_TEMP));
    EXPECT_EQ(1, CONFIG_SaveModelIfNeeded());
    EXPECT_EQ(new_model, FixtureDir::read(MODEL_FILE));
    EXPECT_FALSE(CONFIG_IsModelChanged());

    // The next save point saves what is left (tx.ini).
    EXPECT_EQ(1, CONFIG_SaveIfNeeded());
    EXPECT_EQ(new_model, FixtureDir::read(MODEL_FILE));
    EXPECT_FALSE(CONFIG_IsModelChanged());
    OnDisk on_disk = versions_on_disk();
    EXPECT_EQ(1L, on_disk.model);
    EXPECT_EQ(1L, on_disk.tx);
    EXPECT_FALSE(FixtureDir::exists(MODEL_TEMP));
    EXPECT_FALSE(FixtureDir::exists(TX_TEMP));
}

}  // namespace
