// Model files, templates and layouts over arbitrary bytes.
//  - As a model: what is written from the loaded record reads back to the
//    same text (the standard mixer mode rebuilds mixers at every load, so
//    there only the writes are checked).
//  - As a template: a merge that fails leaves the model byte for byte as it
//    was; one that succeeds can be saved.
//  - As a layout and for the file chooser's name reader.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "config/model.h"
#include "config/model_file.h"
#include "engine/model_load.h"
#include "fuzz/fuzz_common.h"
#include "platform/sim/sim.h"

namespace {

std::string read_file(const char *path)
{
    std::string text;
    FILE *f = fopen(path, "rb");
    if (!f)
        abort();
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    return text;
}

constexpr char BASE_MODEL[] =
    "name=Base\n[radio]\nprotocol=DSMX\nnum_channels=8\n"
    "[channel1]\nreverse=1\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch1\n"
    "[gui-24x12]\nBig-box=9,2,Timer1\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started;
    if (!started) {
        fuzz_enter_workdir();
        SIM_Reset(0);
        for (const char *d : {"models", "template", "layout"})
            mkdir(d, 0755);
        started = true;
    }

    fuzz_write_file("models/model1.ini", data, size);
    CONFIG_ReadModel(1);
    bool advanced = Model.mixer_mode != MIXER_STANDARD;
    if (!CONFIG_WriteModel(2))
        abort();
    std::string first = read_file("models/model2.ini");
    CONFIG_ReadModel(2);
    if (!CONFIG_WriteModel(3))
        abort();
    if (advanced && read_file("models/model3.ini") != first)
        abort();

    fuzz_write_file("models/model4.ini", reinterpret_cast<const uint8_t *>(BASE_MODEL),
                    sizeof BASE_MODEL - 1);
    CONFIG_ReadModel(4);
    fuzz_write_file("template/t.ini", data, size);
    ModelRecord before = Model;
    if (!CONFIG_ReadTemplate("t.ini")) {
        if (memcmp(&before, &Model, sizeof before) != 0)
            abort();
    } else if (!CONFIG_SaveModelIfNeeded()) {
        abort();
    }

    fuzz_write_file("layout/l.ini", data, size);
    CONFIG_ReadLayout("layout/l.ini");
    if (!CONFIG_WriteModel(5))
        abort();
    char name[24];
    CONFIG_ReadModelName("layout/l.ini", name, sizeof name);
    return 0;
}
