// The shipped model files, templates and layouts.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "config/model.h"
#include "config/model_file.h"
#include "engine/curves.h"
#include "engine/mixer.h"
#include "engine/mixer_standard.h"
#include "engine/model_load.h"
#include "pages/main_layout.h"
#include "tests/config/model_fixture.h"

namespace fs = std::filesystem;

namespace {

const std::string ROOT = FixtureDir::shipped_root();

// Sorted because directory iteration has no fixed order, and the tests should run through the
// files the same way each time. Subfolders are not entered.
std::vector<fs::path> ini_files(const std::string &folder)
{
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(ROOT + "/" + folder)) {
        if (e.path().extension() == ".ini")
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Lines of `text` for which `match` holds.
template <typename Match>
unsigned count_lines(const std::string &text, Match match)
{
    // Each match adds 0 or 1. A last line without a newline still counts.
    std::istringstream in(text);
    unsigned n = 0;
    for (std::string line; std::getline(in, line);)
        n += match(line);
    return n;
}

bool is_mixer_header(const std::string &line)
{
    return line == "[mixer]";
}

bool is_element_line(const std::string &line)
{
    // Without a '=', find returns npos and the key is the whole line, so the loop tests for '='
    // separately: a bare element name is not an element line.
    std::string key = line.substr(0, line.find('='));
    for (unsigned kind = 0; kind < ELEM_LAST; kind++) {
        if (line.find('=') != std::string::npos && key == GetElemName(kind))
            return true;
    }
    return false;
}

// Counts up to the first unused slot, so an element stored after a gap is missed and the
// comparison with the file's line count fails. The bound is tested first to keep the index inside
// the array.
unsigned used_elements()
{
    unsigned n = 0;
    while (n < NUM_LAYOUT_ELEMS && ELEM_USED(Model.elements[n]))
        n++;
    return n;
}

class ShippedFilesTest : public ModelFileTest {
protected:
    void SetUp() override
    {
        ModelFileTest::SetUp();
        // The base fixture's folders go first: fs::copy without options fails on a file that
        // already exists, and a leftover file would mix with the shipped ones.
        fs::remove_all("layout");
        fs::remove_all("template");
        fs::copy(ROOT + "/layout", "layout");
        fs::copy(ROOT + "/template", "template");
    }
};

}  // namespace

TEST_F(ShippedFilesTest, ModelsLoadWithoutErrorsAndAreWrittenBackUnchanged)
{
    auto files = ini_files("models");
    // Exact count, so adding or removing a shipped model means changing this number; it also keeps
    // the loop from passing on an empty folder.
    ASSERT_EQ(11u, files.size());
    for (const fs::path &path : files) {
        SCOPED_TRACE(path.filename().string());
        std::string text = read(path.string());
        // The template reader is the model reader and reports lines in error.
        write("template/check.ini", text);
        EXPECT_EQ(1, CONFIG_ReadTemplate("check.ini"));

        std::string stem = path.stem().string();
        // The slot number follows the five letters of "model": model12 gives 12, and default gives
        // 0. Any other stem without digits there makes stoi or substr throw and fails the test.
        int n = stem == "default" ? 0 : std::stoi(stem.substr(5));
        write(("models/" + path.filename().string()).c_str(), text);
        CONFIG_ReadModel(n);
        EXPECT_NE('\0', Model.name[0]);
        EXPECT_GE(Model.num_channels, 4);
        // No mixer was dropped for want of a template.
        EXPECT_EQ(count_lines(text, is_mixer_header), used_mixers());
        EXPECT_EQ(count_lines(text, is_element_line), used_elements());
        EXPECT_FALSE(CONFIG_IsModelChanged());
        // Compared byte for byte, so a shipped model has to be in exactly the form the writer
        // produces, including order and spacing.
        EXPECT_EQ(text, written(n));
    }
}

TEST_F(ShippedFilesTest, TemplatesMergeWithoutErrors)
{
    auto files = ini_files("template");
    ASSERT_GE(files.size(), 3u);
    for (const fs::path &path : files) {
        SCOPED_TRACE(path.filename().string());
        std::string text = read(path.string());
        // Reloaded for each template so that it merges into the same starting model, not into the
        // mixers left by the previous template.
        CONFIG_ReadModel(7);
        ASSERT_EQ(1, CONFIG_ReadTemplate(path.filename().string().c_str()));
        EXPECT_EQ(count_lines(text, is_mixer_header), used_mixers());
        char name[32];
        EXPECT_EQ(1,
                  CONFIG_ReadModelName(("template/" + path.filename().string()).c_str(), name, sizeof name));
    }
}

TEST_F(ShippedFilesTest, LayoutsKeepEveryElement)
{
    for (const fs::path &path : ini_files("layout")) {
        SCOPED_TRACE(path.filename().string());
        std::string text = read(path.string());
        EXPECT_EQ(1, CONFIG_ReadLayout(("layout/" + path.filename().string()).c_str()));
        // The model is not reset between layouts, so equal counts also show that a layout replaces
        // the elements of the one before instead of adding to them.
        EXPECT_EQ(count_lines(text, is_element_line), used_elements());
        EXPECT_NE(0, Model.pagecfg2_quickpage[0]);
    }
}

TEST_F(ShippedFilesTest, StandardHeliTemplateFitsTheStandardMixer)
{
    // A heli on a protocol with the order THR, AIL, ELE, RUD, GEAR.
    load("name=Heli\n[radio]\nprotocol=DSMX\nnum_channels=7\n");
    ASSERT_EQ(1, CONFIG_ReadTemplate("heli_std.ini"));
    EXPECT_EQ(unsigned{MIXER_STANDARD}, Model.mixer_mode);
    // Channels count from 0, so the protocol order puts THR at 0, AIL at 1 and ELE at 2. RUD and
    // GEAR take 3 and 4, which is why the third cyclic template is expected at index 5 below.
    EXPECT_EQ(0, mapped_std_channels.throttle);
    EXPECT_EQ(1, mapped_std_channels.actual_aile);
    EXPECT_EQ(2, mapped_std_channels.actual_elev);
    EXPECT_EQ(INP_HOLD0, mapped_std_channels.switches[SWITCHFUNC_HOLD]);
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[0]);
    EXPECT_EQ(MIXERTEMPLATE_CYC1, Model.templates[1]);
    EXPECT_EQ(MIXERTEMPLATE_CYC2, Model.templates[2]);
    EXPECT_EQ(MIXERTEMPLATE_CYC3, Model.templates[5]);
    EXPECT_EQ(1, STDMIXER_ValidateTraditionModel());
    // The curve pages edit nine points: L, 2, 3, 4, M, 6, 7, 8, H.
    for (const Mixer &m : Model.mixers) {
        // The src test is needed because throttle is channel 0 here: an empty mixer with a zero
        // dest would otherwise be taken for a throttle mixer and its curve checked.
        if (m.src && (m.dest == mapped_std_channels.throttle || m.dest == mapped_std_channels.pitch)) {
            EXPECT_EQ(unsigned{CURVE_9POINT}, CURVE_Type(&m.curve));
        }
    }
    // The switch mixers are already in the shape the standard pages build.
    const ModelRecord merged = Model;
    // Works on Model in place, hence the copy taken just before. Any mixer it rebuilt differently
    // from the template would show up in the comparison.
    STDMIXER_SaveSwitches();
    EXPECT_TRUE(same_model(merged, Model));
}
