// Loading and saving the largest shipped model (the standard-mode heli):
// the time a model change or a save point costs the main loop.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/model.h"
#include "config/model_file.h"
#include "engine/model_load.h"
#include "platform/sim/sim.h"

namespace fs = std::filesystem;

namespace {

// A root holding the shipped models and layouts, entered for the run.
class BenchRoot {
public:
    BenchRoot()
    {
        char tmpl[] = "/tmp/tavrolin-bench-XXXXXX";
        if (!getcwd(saved_, sizeof saved_) || !mkdtemp(tmpl))
            abort();
        path_ = tmpl;
        fs::path root = fs::path(__FILE__).parent_path().parent_path() / "share/filesystem/koraxt5-QS";
        fs::copy(root, path_, fs::copy_options::recursive);
        if (chdir(path_.c_str()) != 0)
            abort();
    }
    ~BenchRoot()
    {
        if (chdir(saved_) != 0)
            abort();
        fs::remove_all(path_);
    }

private:
    char saved_[PATH_MAX];
    std::string path_;
};

void BM_ReadModel(benchmark::State &state)
{
    BenchRoot root;
    SIM_Reset(0);
    for (auto _ : state)
        CONFIG_ReadModel(4);
}
BENCHMARK(BM_ReadModel);

void BM_WriteModel(benchmark::State &state)
{
    BenchRoot root;
    SIM_Reset(0);
    CONFIG_ReadModel(4);
    for (auto _ : state) {
        if (!CONFIG_WriteModel(20))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WriteModel);

}  // namespace
