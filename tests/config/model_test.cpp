/*
 * Feeds small ini texts to the model loader and checks both the fields they leave in the global
 * Model and the text the writer makes of them. Data runs in a circle: a test writes a file, the
 * loader fills Model from it, and the writer turns Model back into text that can be compared or
 * loaded again. Model is shared, so a test that needs an earlier state copies it before the next
 * load or merge. Templates and layouts go through their own readers, which change just a part of
 * Model and leave it alone when they refuse the input. The name, path and icon helpers are checked
 * directly.
 */
#include <functional>
#include <string>
#include <vector>

#include "config/model.h"
#include "config/model_file.h"
#include "engine/curves.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "engine/model_load.h"
#include "pages/main_layout.h"
#include "protocol/protocol.h"
#include "tests/config/model_fixture.h"

namespace {

// Tests put this text in layout/default.ini, where the loader finds the layout for a model that
// has no layout section of its own. Both lines are in the writer's own spelling, so they come back
// unchanged in the written text.
constexpr char TWO_ELEMENT_LAYOUT[] = "[gui-24x12]\nBig-box=9,2,Timer1\nV-trim=1,2,2\n";

// A model that uses every section and key, written exactly as the writer
// writes it.
constexpr char RICH_MODEL[] = R"(name=Rich model
permanent_timer=-1294967296
mixermode=Advanced
icon=plane.bmp
type=multi
[radio]
protocol=DSMX
num_channels=12
fixed_id=-294967296
videosrc=!GEAR1
videoch=5
videocontrast=255
videobrightness=3
tx_power=150mW

[protocol_opts]
Telemetry=On
OrangeRx=Yes
HighSpeed=Off
F.Log filter=On

[channel1]
reverse=1
safetysw=!HOLD0
safetyval=-110
max=120
speed=20
scalar=90
scalar-=80
subtrim=-35
failsafe=-30
min=-120
template=complex
[mixer]
src=THR
dest=Ch1
switch=FMODE1
scalar=-50
offset=10
usetrim=0
muxtype=multiply
curvetype=7 Point
points=-100,-60,-20,0,20,60,100
smooth=1
[mixer]
src=!Ch3
dest=Ch1
muxtype=add
curvetype=Deadband
points=10,20

[channel2]
template=simple
[mixer]
src=Virt1
dest=Ch2
curvetype=EXPO
points=30,-40

[channel3]
min=-100

[channel16]
failsafe=0

[virtchan1]
name=Aileron
template=simple
[mixer]
src=AIL
dest=Virt1
curvetype=Min/Max
points=5

[virtchan2]
template=expo_dr
[mixer]
src=ELE
dest=Virt2
[mixer]
src=ELE
dest=Virt2
switch=AIL DR1
scalar=60

[virtchan10]
name=Nine char
[ppm-in]
mode=stick
num_channels=6
switch=TRN1
centerpw=1520
deltapw=420
map1=AIL
map3=!RUD

[trim1]
src=RIGHT_H
pos=TRIMRH+
neg=TRIMRH-
step=5
switch=FMODE
value=1,-2,3,0,0,0
[trim2]
src=!LEFT_V
pos=TRIMLV+
neg=TRIMLV-
[trim5]
src=AUX2
pos=Left
neg=Right
step=191
[swash]
type=140
ele_inv=1
col_inv=1
ail_mix=70
col_mix=50
[timer1]
src=THR
resetsrc=!HOLD1
[timer2]
type=countdown
src=Ch1
time=300
[timer3]
type=cntdn-prop
time=90
[timer4]
type=permanent
src=GEAR1
val=3600000
[telemalarm1]
source=RxV
above=1
value=450
[telemalarm3]
source=Temp
value=70
[safety]
Auto=min
GEAR0=max
AIL DR1=zero
Ch5=max
[gui-24x12]
Big-box=9,2,Timer1
Small-box=3,6,Ch1
Small-box=15,6,Volt1
Small-box=3,8,Virt3
Small-box=15,8,None
Toggle=6,1,3,5,0,GEAR
Toggle=8,1,1,2,3,FMODE
Bargraph=10,6,Ch5
Bargraph=11,6,Virt2
Bargraph=12,6,None
V-trim=1,2,2
H-trim=12,11,1
Model=14,4
Battery=20,0
TxPower=16,0
quickpage1=Channel monitor
quickpage3=Mixer
)";

// A fresh record as loading a file that holds nothing would give it.
ModelRecord fresh_record()
{
    // The whole record is cleared with memset, padding included, because same_model compares raw
    // bytes. Clearing the members one by one could leave stray padding that makes equal records
    // differ.
    ModelRecord m;
    memset(&m, 0, sizeof m);
    for (uint8_t &mix : m.swashmix)
        mix = 60;
    // Mixer slots are fresh (scalar 100, apply trim) while a file is read;
    // compacting the list leaves the free ones zero.
    for (Limit &l : m.limits)
        MIXER_SetDefaultLimit(&l);
    // These are the fields whose default is not zero. A step of 1 also has to come back when a
    // template resets the trims.
    for (Trim &t : m.trims)
        t.step = 1;
    // 0 would already mean the first channel, since map entries count channels from 0, so an
    // unmapped input needs -1.
    for (int8_t &k : m.ppm_map)
        k = -1;
    // In microseconds, the usual unit of PPM pulse widths: a centre of 1500 with 400 to either
    // side spans 1100 to 1900.
    m.ppmin_centerpw = 1500;
    m.ppmin_deltapw = 400;
    return m;
}

}  // namespace

// The record is compared as a whole, so a loader change that sets one more field shows up here
// even if no test names that field.
TEST_F(ModelFileTest, NameOnlyFileLoadsEveryDefault)
{
    // The layout has to be on disk before the load, because the loader reads it as part of loading
    // a model without a layout section.
    write("layout/default.ini", TWO_ELEMENT_LAYOUT);
    load("name=Plain\n");

    ModelRecord expected = fresh_record();
    strcpy(expected.name, "Plain");
    expected.tx_power = TX_POWER_150MW;  // no power amplifier
    ELEM_SET(expected.elements[0], ELEM_BIGBOX, 9, 2, BOX_FIRST_TIMER);
    ELEM_SET(expected.elements[1], ELEM_VTRIM, 1, 2, 2);
    EXPECT_TRUE(same_model(expected, Model));
    // Filling in defaults must not count as an edit, or merely opening a model would cause it to
    // be saved.
    EXPECT_FALSE(CONFIG_IsModelChanged());

    // Values equal to their default are left out, so no channel, trim or timer section appears.
    // The [safety] and layout headings are written even with nothing set under them, as the empty
    // [safety] shows.
    EXPECT_EQ(
        "name=Plain\n"
        "mixermode=Advanced\n"
        "[radio]\n"
        "protocol=None\n"
        "tx_power=150mW\n"
        "\n"
        "[safety]\n"
        "[gui-24x12]\n"
        "Big-box=9,2,Timer1\n"
        "V-trim=1,2,2\n",
        written());
}

// Two checks are needed. Equal text proves that the writer loses nothing of this file, and the
// second load proves that the text gives the same record byte for byte, including fields the text
// does not show directly.
TEST_F(ModelFileTest, RichModelIsWrittenBackExactly)
{
    load(RICH_MODEL);
    // The copy is taken now because the load below overwrites the global Model.
    ModelRecord first = Model;
    EXPECT_EQ(RICH_MODEL, written());
    // written() has just saved model 9. Its text is loaded under another number to show that the
    // record does not depend on the number.
    load(read("models/model9.ini"), 2);
    EXPECT_TRUE(same_model(first, Model));
}

TEST_F(ModelFileTest, RichModelFields)
{
    load(RICH_MODEL);
    // Numbers are written with their signed reading.
    EXPECT_EQ(4000000000u, Model.fixed_id);
    // The file holds -1294967296; adding 2^32 (4294967296) gives 3000000000.
    EXPECT_EQ(3000000000u, Model.permanent_timer);
    EXPECT_EQ(unsigned{MODELTYPE_MULTI}, Model.type);
    EXPECT_EQ(unsigned{PROTOCOL_DSMX}, Model.protocol);
    EXPECT_STREQ("modelico/plane.bmp", Model.icon);
    // The cast makes the check independent of the sign of the field's type: a signed byte would
    // hold 255 as -1.
    EXPECT_EQ(255, static_cast<uint8_t>(Model.video_contrast));
    EXPECT_EQ(INP_GEAR1 | SRC_INVERTED, Model.videosrc);
    EXPECT_EQ(1, Model.proto_opts[0]);
    EXPECT_EQ(1, Model.proto_opts[3]);

    const Limit &l = Model.limits[0];
    // No line of the file names the failsafe flag. A number after "failsafe=" sets the value and
    // the enable bit together, which is how a failsafe of 0, as on channel 16, differs from none.
    EXPECT_EQ(CH_REVERSE | CH_FAILSAFE_EN, l.flags);
    EXPECT_EQ(-30, l.failsafe);
    // The lower limit is kept as a positive distance, so "min=-120" is stored as 120. Code that
    // uses the field has to put the sign back.
    EXPECT_EQ(120, l.min);
    EXPECT_EQ(-35, l.subtrim);
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[0]);

    const Mixer &m = Model.mixers[0];
    EXPECT_EQ(INP_THROTTLE, m.src);
    EXPECT_EQ(0, m.dest);
    EXPECT_EQ(MUX_MULTIPLY, m.flags);  // no apply-trim bit
    EXPECT_EQ(unsigned{CURVE_7POINT}, CURVE_Type(&m.curve));
    EXPECT_TRUE(CURVE_Smoothing(&m.curve));
    // Channels count from 0 in the record and from 1 in the file, so Ch3 is the first channel plus
    // 2. The "!" becomes a flag in the same byte.
    EXPECT_EQ((SRC_FIRST_CHANNEL + 2) | SRC_INVERTED, Model.mixers[1].src);

    EXPECT_STREQ("Aileron", Model.virtname[0]);
    // One byte holds two values: the mode in the top two bits and the channel count in the low
    // six.
    EXPECT_EQ(PPM_IN_STICK, Model.num_ppmin >> 6);
    EXPECT_EQ(6, Model.num_ppmin & 0x3F);
    // The map entries are signed bytes, so the expected value is narrowed the same way; otherwise
    // a set top bit would make the two sides differ.
    EXPECT_EQ(static_cast<int8_t>(INP_RUDDER | SRC_INVERTED), Model.ppm_map[2]);
    EXPECT_EQ(INP_AILERON, Model.trims[0].src);
    EXPECT_EQ(INP_FMOD0, Model.trims[0].sw);
    EXPECT_EQ(INP_ELEVATOR | SRC_INVERTED, Model.trims[1].src);
    EXPECT_EQ(SWASH_INV_ELEVATOR | SWASH_INV_COLLECTIVE, Model.swash_invert);
    EXPECT_EQ(3600000, Model.timer[3].val);
    EXPECT_EQ(TELEM_DSM_FLOG_VOLT1, Model.telem_alarm[0]);
    // Bit 0 belongs to the first alarm, which has "above=1". The third alarm has no such line, so
    // its bit stays clear and the whole value is 1.
    EXPECT_EQ(1, Model.telem_flags);
    EXPECT_EQ(SAFE_ZERO, Model.safety[INP_AILDR1]);
    EXPECT_EQ(SAFE_MAX, Model.safety[SRC_FIRST_CHANNEL + 4]);
    EXPECT_EQ(13, Model.pagecfg2_quickpage[2]);

    // Boxes: timer 1, Ch1 (33), telemetry id 7 (11), Virt3 (44 + 7).
    EXPECT_EQ(BOX_FIRST_TIMER, ELEM_SRC(Model.elements[0]));
    EXPECT_EQ(33u, ELEM_SRC(Model.elements[1]));
    EXPECT_EQ(11u, ELEM_SRC(Model.elements[2]));
    EXPECT_EQ(51u, ELEM_SRC(Model.elements[3]));
    // Element slots follow the order of the file: one big box and four small boxes fill slots 0 to
    // 4, so the first toggle is slot 5. Its numbers 3,5,0 go to extra[0] to extra[2].
    EXPECT_EQ(unsigned{INP_GEAR0}, ELEM_SRC(Model.elements[5]));
    EXPECT_EQ(5, Model.elements[5].extra[1]);
    // Bars number their sources differently from boxes: channels start at 1 and virtual channels
    // follow the 16 real ones, so Virt2 is 16 + 2 = 18. In a box Ch1 is 33.
    EXPECT_EQ(5u, ELEM_SRC(Model.elements[7]));   // bar of Ch5
    EXPECT_EQ(18u, ELEM_SRC(Model.elements[8]));  // bar of Virt2
}

TEST_F(ModelFileTest, ValueEncodings)
{
    // One text to load, a look at the fields it must leave, and a line expected in the written
    // file. The line is null where the written text is not checked.
    struct Case {
        const char *file;
        std::function<void()> check;
        const char *line;  // a line the writer gives back, or null
    };
    const Case cases[] = {
        {"[channel1]\nmin=-120\n", [] { EXPECT_EQ(120, Model.limits[0].min); }, "min=-120\n"},
        // A positive number is stored negated in 8 bits.
        {"[channel1]\nmin=100\n", [] { EXPECT_EQ(156, Model.limits[0].min); }, "min=-156\n"},
        {"[channel2]\nfailsafe=-30\nfailsafe=OFF\n",
         [] {
             // "OFF" clears the enable bit only. The value from the line before stays in the
             // record, although the file written from it will not show it.
             EXPECT_FALSE(Model.limits[1].flags & CH_FAILSAFE_EN);
             EXPECT_EQ(-30, Model.limits[1].failsafe);
         },
         nullptr},
        {"[channel2]\nfailsafe=-30\n", [] { EXPECT_EQ(CH_FAILSAFE_EN, Model.limits[1].flags); },
         "failsafe=-30\n"},
        {"[channel3]\ntemplate=simple\n[mixer]\nsrc=!Ch3\ndest=Ch3\n",
         [] { EXPECT_EQ(28 | SRC_INVERTED, Model.mixers[0].src); }, "src=!Ch3\n"},
        {"[trim1]\nsrc=AIL\n", [] { EXPECT_EQ(INP_AILERON, Model.trims[0].src); }, "src=RIGHT_H\n"},
        {"[trim1]\nsrc=right_h\n", [] { EXPECT_EQ(INP_AILERON, Model.trims[0].src); }, "src=RIGHT_H\n"},
        {"[trim3]\nsrc=RUD DR1\nswitch=ail dr\n",
         [] {
             EXPECT_EQ(INP_AILDR1, Model.trims[2].src);  // alias
             EXPECT_EQ(INP_AILDR0, Model.trims[2].sw);
         },
         "switch=AIL DR\n"},
        // 0 does not clear a bit set earlier.
        {"[swash]\ntype=90\nail_inv=1\nail_inv=0\n", [] { EXPECT_EQ(SWASH_INV_AILERON, Model.swash_invert); },
         "ail_inv=1\n"},
        // A mixer section without "src" goes on with the previous mixer.
        {"[channel1]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch1\n[mixer]\nscalar=50\n",
         [] {
             // The second section has no "src", so its scalar lands in the mixer already begun and
             // no second slot is used.
             EXPECT_EQ(1u, used_mixers());
             EXPECT_EQ(50, Model.mixers[0].scalar);
         },
         "scalar=50\n"},
        // Three points for a five-point curve set the first three.
        {"[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\ncurvetype=5 point\npoints=10,-20,300\n",
         [] {
             // 300 does not fit a signed byte and is held at 127 instead of wrapping to 44. The
             // two points not given stay 0 and are written out, so the saved line has all five.
             const int8_t *p = Model.mixers[0].curve.points;
             EXPECT_EQ(10, p[0]);
             EXPECT_EQ(-20, p[1]);
             EXPECT_EQ(127, p[2]);
             EXPECT_EQ(0, p[3]);
         },
         "points=10,-20,127,0,0\n"},
        {"[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\npoints=1-2,3x,9\n",
         [] {
             // The number reader skips characters that are not digits, and a minus sign negates
             // wherever it stands: "1-2" gives -12 and "3x" gives 3. Without a curvetype line just
             // the first two numbers are taken, so the 9 is dropped.
             EXPECT_EQ(-12, Model.mixers[0].curve.points[0]);
             EXPECT_EQ(3, Model.mixers[0].curve.points[1]);
             EXPECT_EQ(0, Model.mixers[0].curve.points[2]);
         },
         nullptr},
        // Virtual channels are always written by their plain name.
        {"[virtchan4]\nname=Pitch\ntemplate=simple\n[mixer]\nsrc=Virt4\ndest=Virt4\n",
         [] { EXPECT_EQ(SRC_FIRST_VIRT + 3, Model.mixers[0].src); }, "dest=Virt4\n"},
        {"[virtchan1]\nname=Twelve chars\n", [] { EXPECT_STREQ("Twelve ch", Model.virtname[0]); }, nullptr},
        {"name=A name that is far too long\n", [] { EXPECT_STREQ("A name that is far too", Model.name); },
         nullptr},
        {"[ppm-in]\nmode=channel\nmap1=Ch3\nmap2=AIL\nmap9=Ch1\n",
         [] {
             // In channel mode only channels can be mapped. Ch3 is stored as 2, while the stick
             // name AIL leaves the entry at -1.
             EXPECT_EQ(2, Model.ppm_map[0]);
             EXPECT_EQ(-1, Model.ppm_map[1]);
         },
         "map1=Ch3\n"},
        {"[timer2]\ntype=cntdn-prop\ntime=70000\n", [] { EXPECT_EQ(70000 - 65536, Model.timer[1].timer); },
         "time=4464\n"},
        {"[radio]\nfixed_id=4000000000\n", [] { EXPECT_EQ(4000000000u, Model.fixed_id); },
         "fixed_id=-294967296\n"},
        {"[radio]\nprotocol=Flysky\ntx_power=10mW\n",
         [] { EXPECT_EQ(unsigned{TX_POWER_150MW}, Model.tx_power); }, "tx_power=150mW\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Each load replaces the whole model, so no case sees what an earlier one set, and the
        // check must run before anything else is loaded.
        load(c.file);
        c.check();
        if (c.line) {
            EXPECT_NE(std::string::npos, written().find(c.line));
        }
    }
}

TEST_F(ModelFileTest, NamesAreComparedWithoutCase)
{
    // With no amplifier the loader sets tx_power to 150mW whatever the file says, which would hide
    // whether "1MW" was matched.
    Transmitter.module_poweramp = 1u << 0;  // the CYRF6936 has an amplifier
    load(
        "[RADIO]\nPROTOCOL=dsmx\nTX_POWER=1MW\n"
        "[Protocol_Opts]\ntelemetry=ON\nF.LOG_FILTER=on\n"
        "[CHANNEL2]\nTEMPLATE=SIMPLE\n[MIXER]\nSRC=ail_dr1\nDEST=ch2\nMUXTYPE=ADD\nCURVETYPE=expo\n"
        "[Safety]\nauto=MIN\nfmode1=Max\n"
        "[GUI-24x12]\nSMALL-BOX=1,1,timer2\nquickpage1=channel_monitor\n");
    EXPECT_EQ(unsigned{PROTOCOL_DSMX}, Model.protocol);
    EXPECT_EQ(2u, Model.tx_power);
    EXPECT_EQ(1, Model.proto_opts[0]);
    // The file says "F.LOG_FILTER" for the option "F.Log filter": an underscore matches a space as
    // well as case being ignored. "ail_dr1" and "channel_monitor" below rely on the same rule.
    EXPECT_EQ(1, Model.proto_opts[3]);
    EXPECT_EQ(INP_AILDR1, Model.mixers[0].src);
    EXPECT_EQ(1, Model.mixers[0].dest);
    EXPECT_EQ(MUX_ADD, Model.mixers[0].flags & MIXER_MUX_MASK);
    EXPECT_EQ(unsigned{CURVE_EXPO}, CURVE_Type(&Model.mixers[0].curve));
    EXPECT_EQ(SAFE_MIN, Model.safety[0]);
    EXPECT_EQ(SAFE_MAX, Model.safety[INP_FMOD1]);
    EXPECT_EQ(BOX_FIRST_TIMER + 1, ELEM_SRC(Model.elements[0]));
    EXPECT_EQ(22, Model.pagecfg2_quickpage[0]);
}

// For a model file one bad line costs that line only. A template with such lines is refused as a
// whole, as the next test shows.
TEST_F(ModelFileTest, BadLinesAreSkippedAndTheRestLoads)
{
    // The bad lines stand between good ones on purpose, so that each good line also proves that
    // reading went on after the error.
    load(
        "name=Survivor\nthis line has no separator\n[radio]\nnonsense=1\nnum_channels=6\n"
        "[channel0]\nmax=10\n[channel2]\nmax=120\nbogus=3\n[nosuch]\nkey=1\n"
        "[mixer]\ndest=Ch1\n[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=AIL\n[timer1]\ntype="
        "stopwatch\n"
        "src=THR\n");
    EXPECT_STREQ("Survivor", Model.name);
    EXPECT_EQ(6, Model.num_channels);
    EXPECT_EQ(120, Model.limits[1].max);
    // 150 is the default. "[channel0]" must not reach the first channel through the step from file
    // numbers to array indexes, so its "max=10" leaves no trace here.
    EXPECT_EQ(150, Model.limits[0].max);
    EXPECT_EQ(INP_AILERON, Model.mixers[0].src);
    EXPECT_EQ(0, Model.mixers[0].dest);  // "dest=AIL" rejected
    // The unknown timer type is passed over, but the section stays open and the "src" line after
    // it still applies.
    EXPECT_EQ(INP_THROTTLE, Model.timer[0].src);
}

TEST_F(ModelFileTest, LinesInErrorFailATemplateAndLeaveTheModel)
{
    load(RICH_MODEL);
    // RICH_MODEL fills nearly every part of the record, so a merge that fails halfway and resets
    // or changes something is very likely to show in the comparison.
    const ModelRecord before = Model;
    const char *bad[] = {
        "[channel0]\nmax=1\n",
        "[radio]\nbogus=1\n",
        "[channel1]\nbogus=1\n",
        "[virtchan1]\nbogus=1\n",
        "[nosuch]\nx=1\n",
        "type=boat\n",
        "icon=../tx.ini\n",
        "icon=sub/x.bmp\n",
        "icon=.hidden.bmp\n",
        "icon=fifteen_chars.b\n",
        "[mixer]\ndest=Ch1\n",
        "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=AIL\n",
        "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=PPM1\n",
        "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=!Ch1\n",
        "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\ncolour=red\n",
        "[safety]\n!AIL=min\n",
        "[safety]\nNone=min\n",
        "[safety]\nAIL=sometimes\n",
        "[telemalarm1]\nsource=NoSuchValue\n",
        "[protocol_opts]\nNoSuchOption=1\n",
        "[ppm-in]\nwhatever=1\n",
        "[radio]\nprotocol=DSMX\nnum_channels=8\n[channel1]\nmax=1\nno separator\n",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        // The reader must undo what it had already applied. The last text has valid radio and
        // channel lines before its bad one, so the protocol and limits were open to change by
        // then.
        EXPECT_EQ(0, merge(text));
        EXPECT_TRUE(same_model(before, Model));
        EXPECT_EQ(unsigned{PROTOCOL_DSMX}, Model.protocol);
    }
    EXPECT_EQ(0, CONFIG_ReadTemplate("missing.ini"));
    EXPECT_TRUE(same_model(before, Model));
}

TEST_F(ModelFileTest, IgnoredLinesAreAccepted)
{
    // These differ from errors in that the key or section is known but the value or number is not,
    // or belongs to something this model lacks, such as options with no protocol. Section numbers
    // above the range are ignored, whereas "[channel0]" is an error.
    const char *ignored[] = {
        "template=Anything\n",
        "mixermode=Sometimes\n",
        "[channel17]\nmax=1\n",
        "[channel256]\nmax=1\n",  // out of range, not wrapped to 0
        "[virtchan11]\nname=x\n",
        "[trim7]\nsrc=AIL\n",
        "[timer5]\nsrc=AIL\n",
        "[telemalarm7]\nsource=x\n",
        "[radio]\nprotocol=NoSuchProtocol\ntx_power=1kW\n",
        "[radio]\nprotocol=None\n[protocol_opts]\nAnything=1\n",
        "[radio]\nprotocol=DSMX\n[protocol_opts]\nTelemetry=Maybe\n",
        "[channel1]\ntemplate=weird\n",
        "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\nmuxtype=divide\ncurvetype=wiggly\n",
        "[trim1]\nswitch=NoSuchSwitch\n",
        "[swash]\ntype=45\n",
        "[timer1]\ntype=sundial\n",
        "[ppm-in]\nmode=sideways\nmap0=AIL\nmapx=AIL\n",
        "[gui-128x64]\nBig-box=1,1,Timer1\n",
        "[gui-24x12]\nWidget=1,1\nquickpage9=Mixer\n",
    };
    for (const char *text : ignored) {
        SCOPED_TRACE(text);
        // Accepted merges stay in Model and build up from one text to the next, so only the return
        // value is checked.
        EXPECT_EQ(1, merge(text));
    }
}

TEST_F(ModelFileTest, MixerSectionsBeyondTheLastSlotAreIgnored)
{
    std::string text = "[channel1]\ntemplate=complex\n";
    for (int i = 0; i < NUM_MIXERS; i++)
        text += "[mixer]\nsrc=AIL\ndest=Ch1\nscalar=" + std::to_string(i % 100) + "\n";
    // Two sections too many. The first starts a new mixer with no slot left. The second has no
    // "src" and would go on with the previous mixer, so it must be dropped too and not change the
    // last stored one.
    text += "[mixer]\nsrc=ELE\ndest=Ch2\nscalar=-7\n[mixer]\nscalar=-8\n";
    EXPECT_EQ(1, merge(text));
    EXPECT_EQ(unsigned{NUM_MIXERS}, used_mixers());
    EXPECT_EQ(INP_AILERON, Model.mixers[NUM_MIXERS - 1].src);
    EXPECT_EQ(0, Model.mixers[NUM_MIXERS - 1].dest);
    // The scalars differ from slot to slot, and none is negative, so a stray -7 or -8 would be
    // seen here.
    EXPECT_EQ((NUM_MIXERS - 1) % 100, Model.mixers[NUM_MIXERS - 1].scalar);
}

TEST_F(ModelFileTest, TemplateReplacesOnlyTheMixingPart)
{
    load(
        "name=Keeper\ntype=plane\n[radio]\nprotocol=DSMX\nnum_channels=7\n[protocol_opts]\nOrangeRx=Yes\n"
        "[channel1]\nreverse=1\nsubtrim=12\nmax=110\nscalar=80\ntemplate=simple\n[mixer]\nsrc=RUD\ndest=Ch1\n"
        "[virtchan1]\nname=Spare\n[trim1]\nsrc=AIL\nstep=4\n[swash]\ntype=120\nail_inv=1\n"
        "[timer1]\ntype=countdown\ntime=60\n[safety]\nAuto=min\n[gui-24x12]\nBattery=20,0\nquickpage1="
        "Timers\n");
    const ModelRecord before = Model;
    // An assertion rather than an expectation, because the checks below say nothing if the merge
    // was refused.
    ASSERT_EQ(1, merge("template=Two channels\n[channel3]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch3\n"
                       "[trim2]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\n"));
    EXPECT_STREQ("Keeper", Model.name);
    EXPECT_EQ(before.type, Model.type);
    EXPECT_EQ(before.protocol, Model.protocol);
    EXPECT_EQ(before.proto_opts[1], Model.proto_opts[1]);
    EXPECT_EQ(before.num_channels, Model.num_channels);
    EXPECT_STREQ("Spare", Model.virtname[0]);
    EXPECT_EQ(before.timer[0].timer, Model.timer[0].timer);
    EXPECT_EQ(before.safety[0], Model.safety[0]);
    EXPECT_EQ(before.elements[0].blob, Model.elements[0].blob);
    // Up to here are the parts a template must not touch: identity, radio, virtual channel names,
    // timers, safety and layout.
    EXPECT_EQ(before.pagecfg2_quickpage[0], Model.pagecfg2_quickpage[0]);
    // Limits: reverse and subtrim stay, max and scale are fresh again.
    EXPECT_EQ(CH_REVERSE, Model.limits[0].flags);
    EXPECT_EQ(12, Model.limits[0].subtrim);
    EXPECT_EQ(150, Model.limits[0].max);
    EXPECT_EQ(100, Model.limits[0].servoscale);
    // Mixing comes from the template alone.
    EXPECT_EQ(1u, used_mixers());
    EXPECT_EQ(INP_THROTTLE, Model.mixers[0].src);
    // Channel 1 had a simple template and a mixer before the merge. The file does not mention that
    // channel, yet both are gone, since old mixing is cleared before the template is read.
    EXPECT_EQ(MIXERTEMPLATE_NONE, Model.templates[0]);
    EXPECT_EQ(MIXERTEMPLATE_SIMPLE, Model.templates[2]);
    EXPECT_EQ(0, Model.trims[0].src);
    // A trim the template does not mention goes back to its default step of 1, not to 0 and not to
    // the earlier 4.
    EXPECT_EQ(1, Model.trims[0].step);
    EXPECT_EQ(INP_ELEVATOR, Model.trims[1].src);
    EXPECT_EQ(unsigned{SWASH_TYPE_NONE}, Model.swash_type);
    EXPECT_EQ(0, Model.swash_invert);
    // Merged, not saved.
    EXPECT_TRUE(CONFIG_IsModelChanged());
}

TEST_F(ModelFileTest, TemplateNamesArePlainFileNames)
{
    write("template/ok.ini", "[channel1]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch1\n");
    // This file makes the first name below a path to something that exists, so the refusal there
    // comes from the name itself and not from a failed open.
    write("models/model1.ini", "name=Not a template\n");
    for (const char *name : {"../models/model1.ini", "/tmp/x.ini", ".hidden", "a\\b.ini", "", "sub/ok.ini"})
        EXPECT_EQ(0, CONFIG_ReadTemplate(name)) << name;
    EXPECT_EQ(1, CONFIG_ReadTemplate("ok.ini"));
}

TEST_F(ModelFileTest, AutomapMovesTheFirstFiveChannelsToTheProtocolOrder)
{
    // Written in the order ELE, AIL, THR, RUD, GEAR for a protocol whose
    // order is THR, AIL, ELE, RUD, GEAR.
    load(
        "name=Mapped\nautomap=1\n[radio]\nprotocol=DSMX\n"
        "[channel1]\ntemplate=simple\n[mixer]\nsrc=ELE\ndest=Ch1\n"
        "[channel2]\ntemplate=simple\n[mixer]\nsrc=AIL\ndest=Ch2\n"
        "[channel3]\nreverse=1\ntemplate=complex\n[mixer]\nsrc=THR\ndest=Ch3\n"
        "[channel6]\ntemplate=simple\n[mixer]\nsrc=Ch3\ndest=Ch6\n"
        "[trim1]\nsrc=Ch3\n[timer1]\nsrc=Ch3\nresetsrc=!Ch3\n[safety]\nCh3=min\n"
        "[gui-24x12]\nSmall-box=1,1,Ch3\nBargraph=2,2,Ch1\nToggle=3,3,1,2,0,Ch3\n");
    // Gives the channel that the first mixer with this source drives, counted from 0, or -1 if
    // there is none. The source must match exactly, so an inverted one is not found. Each source
    // is used by one mixer in this file, which makes the first match enough.
    auto dest_of = [](unsigned src) {
        for (const Mixer &m : Model.mixers) {
            if (m.src == src)
                return static_cast<int>(m.dest);
        }
        return -1;
    };
    // THR was written for channel 3 and moves to channel 1, ELE goes the other way, and AIL is
    // already in its place on channel 2.
    EXPECT_EQ(0, dest_of(INP_THROTTLE));
    EXPECT_EQ(1, dest_of(INP_AILERON));
    EXPECT_EQ(2, dest_of(INP_ELEVATOR));
    EXPECT_EQ(5, dest_of(SRC_FIRST_CHANNEL + 2));  // mixer sources stay
    // The channel's template and limits travel with its mixer: the complex template and the
    // reverse flag written under channel 3 are now found at index 0.
    EXPECT_EQ(MIXERTEMPLATE_COMPLEX, Model.templates[0]);
    EXPECT_EQ(MIXERTEMPLATE_SIMPLE, Model.templates[2]);
    EXPECT_EQ(CH_REVERSE, Model.limits[0].flags);
    EXPECT_EQ(0, Model.limits[2].flags);
    // Things that refer to an output follow it. Safety, trim, timer, box and toggle entries that
    // named Ch3 now name Ch1, so they still belong to the throttle output.
    EXPECT_EQ(SAFE_MIN, Model.safety[SRC_FIRST_CHANNEL]);
    EXPECT_EQ(SRC_FIRST_CHANNEL, Model.trims[0].src);
    EXPECT_EQ(SRC_FIRST_CHANNEL, Model.timer[0].src);
    EXPECT_EQ((SRC_FIRST_CHANNEL + 2) | SRC_INVERTED, Model.timer[0].resetsrc);  // inverted: left alone
    EXPECT_EQ(33u, ELEM_SRC(Model.elements[0]));
    EXPECT_EQ(3u, ELEM_SRC(Model.elements[1]));  // Ch1 (ELE) moved to Ch3
    EXPECT_EQ(unsigned{SRC_FIRST_CHANNEL}, ELEM_SRC(Model.elements[2]));
    // The loaded order is what counts as unchanged; the key is not written.
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_EQ(std::string::npos, written().find("automap"));
}

TEST_F(ModelFileTest, ProtocolOptionsSurviveWithoutTheRadioChip)
{
    // No chip is fitted: the protocol stays unloaded but its options and
    // telemetry names still apply.
    load(
        "[radio]\nprotocol=DSMX\n[protocol_opts]\nTelemetry=On\nF.Log filter=On\n"
        "[telemalarm2]\nsource=Bat\nvalue=1100\n");
    // The fixture clears the fitted modules before each test, so DSMX can be chosen in the model
    // but not started.
    EXPECT_EQ(0u, PROTOCOL_LoadedId());
    EXPECT_EQ(1, Model.proto_opts[0]);
    EXPECT_EQ(1, Model.proto_opts[3]);
    EXPECT_EQ(TELEM_DSM_FLOG_VOLT2, Model.telem_alarm[1]);
    std::string text = written();
    // All four options are written once the protocol has options, including the two the file left
    // at their defaults.
    EXPECT_NE(std::string::npos,
              text.find("[protocol_opts]\nTelemetry=On\nOrangeRx=No\nHighSpeed=Off\nF.Log filter=On\n"));
    EXPECT_NE(std::string::npos, text.find("[telemalarm2]\nsource=Bat\nvalue=1100\n"));
}

TEST_F(ModelFileTest, ChannelCountIsBoundedByTheProtocol)
{
    load("[radio]\nprotocol=DSMX\nnum_channels=40\n");
    // 40 is cut to the 12 channels DSMX can send. Without a protocol the bound is 16, the number
    // of output channels.
    EXPECT_EQ(12, Model.num_channels);
    load("[radio]\nnum_channels=200\n");
    EXPECT_EQ(16, Model.num_channels);
}

TEST_F(ModelFileTest, SavedOnlyWhenChangedAndRetriedAfterAFailure)
{
    load("name=Saver\n[radio]\nprotocol=DSMX\ntx_power=150mW\n[safety]\n[gui-24x12]\nBattery=20,0\n");
    // With the file gone, a save that writes would bring it back. This is how the test tells
    // "nothing to do", which also returns 1, from a real write.
    remove("models/model1.ini");
    EXPECT_EQ(1, CONFIG_SaveModelIfNeeded());
    EXPECT_FALSE(FixtureDir::exists("models/model1.ini"));

    Model.limits[4].max = 130;
    EXPECT_TRUE(CONFIG_IsModelChanged());
    // The temporary file cannot be created (a folder that is not empty
    // stands there): nothing is written and the model still counts as
    // changed.
    mkdir("models/model1.ini.tmp", 0755);
    FixtureDir::write("models/model1.ini.tmp/keep", "");
    EXPECT_EQ(0, CONFIG_SaveModelIfNeeded());
    EXPECT_FALSE(FixtureDir::exists("models/model1.ini"));
    // The changed state may be cleared only after a successful write. If it were cleared here, the
    // retry below would do nothing and the edit would be lost.
    EXPECT_TRUE(CONFIG_IsModelChanged());
    // The folder has to be emptied first, since rmdir refuses one that still has entries.
    remove("models/model1.ini.tmp/keep");
    rmdir("models/model1.ini.tmp");

    EXPECT_EQ(1, CONFIG_SaveModelIfNeeded());
    EXPECT_FALSE(CONFIG_IsModelChanged());
    // limits[4] is the fifth channel, hence the section name. Only the changed key appears under
    // it.
    EXPECT_NE(std::string::npos, read("models/model1.ini").find("[channel5]\nmax=130\n"));
    EXPECT_FALSE(FixtureDir::exists("models/model1.ini.tmp"));
}

TEST_F(ModelFileTest, MissingFileGivesAFreshModelSavedWithItsName)
{
    write("layout/default.ini", TWO_ELEMENT_LAYOUT);
    CONFIG_ReadModel(3);
    EXPECT_EQ(3, CONFIG_GetCurrentModel());
    EXPECT_STREQ("Model3", Model.name);
    EXPECT_TRUE(ELEM_USED(Model.elements[1]));
    // A model made up because its file is missing counts as changed, so that the next save creates
    // the file.
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(1, CONFIG_SaveModelIfNeeded());
    // A position of 0 means that the name line opens the file.
    EXPECT_EQ(0u, read("models/model3.ini").find("name=Model3\n"));
    EXPECT_FALSE(CONFIG_IsModelChanged());
}

TEST_F(ModelFileTest, ResetGivesTheDefaultModelAndKeepsTheNumber)
{
    write("models/default.ini", "name=Default\ntype=plane\n[radio]\nnum_channels=8\n");
    load("name=Old\ntype=multi\n", 4);
    CONFIG_ResetModel();
    EXPECT_EQ(4, CONFIG_GetCurrentModel());
    // The type and channel count come from default.ini, but its name is replaced by one built from
    // the current model number.
    EXPECT_STREQ("Model4", Model.name);
    EXPECT_EQ(unsigned{MODELTYPE_PLANE}, Model.type);
    EXPECT_EQ(8, Model.num_channels);
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(1, CONFIG_SaveModelIfNeeded());
    EXPECT_EQ(0u, read("models/model4.ini").find("name=Model4\n"));
    // The save must go to the current model's file. If reading the defaults had switched the
    // current number, default.ini would now hold "Model4".
    EXPECT_NE(std::string::npos, read("models/default.ini").find("name=Default\n"));
}

TEST_F(ModelFileTest, LayoutFilesReplaceTheLayout)
{
    load("name=L\n[gui-24x12]\nBattery=20,0\nSmall-box=1,1,Timer1\nquickpage2=Timers\n");
    write("layout/two.ini",
          "template=Two\n[radio]\nprotocol=DSMX\n[gui-24x12]\nTxPower=16,0\nquickpage4=Mixer\n");
    // The layout reader takes a path with its folder, since both layout and model files are
    // allowed, while the template reader takes a bare name.
    EXPECT_EQ(1, CONFIG_ReadLayout("layout/two.ini"));
    EXPECT_EQ(0u, PROTOCOL_LoadedId());
    EXPECT_EQ(unsigned{PROTOCOL_NONE}, Model.protocol);  // only the layout is read
    EXPECT_EQ(unsigned{ELEM_TXPOWER}, ELEM_TYPE(Model.elements[0]));
    // The old layout had two elements and the new one has one, so an empty second slot shows that
    // the list was replaced and not overwritten from the front.
    EXPECT_FALSE(ELEM_USED(Model.elements[1]));
    EXPECT_EQ(0, Model.pagecfg2_quickpage[1]);
    EXPECT_EQ(13, Model.pagecfg2_quickpage[3]);

    // Another model's file serves as a layout too.
    write("models/model2.ini", "name=Other\n[gui-24x12]\nBig-box=5,5,Ch2\n");
    EXPECT_EQ(1, CONFIG_ReadLayout("models/model2.ini"));
    EXPECT_STREQ("L", Model.name);
    // Channel sources in boxes start at 33 for Ch1, so Ch2 is 34.
    EXPECT_EQ(34u, ELEM_SRC(Model.elements[0]));

    const ModelRecord before = Model;
    // The first two paths lead to files that exist, so they are refused for their ".." alone. The
    // last is well formed and fails because there is no such file.
    for (const char *path : {"layout/../models/model2.ini", "models/../layout/two.ini", "layout/sub/x.ini",
                             "/etc/passwd", "tx.ini", "layout/.two.ini", "layout/missing.ini"})
        EXPECT_EQ(0, CONFIG_ReadLayout(path)) << path;
    EXPECT_TRUE(same_model(before, Model));
}

TEST_F(ModelFileTest, LayoutElementRules)
{
    // A line either gives an element or is dropped. If it is kept but names a source the element
    // cannot show, the source is 0, so src is also 0 for dropped lines.
    struct Case {
        const char *line;
        bool kept;
        unsigned src;
    };
    // Positions run up to 511 on both axes. Wrong positions or too few numbers drop the line,
    // while an unknown or unsuitable source name keeps the element without a source.
    const Case cases[] = {
        {"Small-box=0,0,Timer1", false, 0},  // 0, 0 ends the list
        {"Small-box=512,1,Timer1", false, 0},
        {"Small-box=-1,1,Timer1", false, 0},
        {"Small-box=1", false, 0},
        {"Small-box=1,1,2,Timer1", false, 0},  // boxes take exactly two numbers
        {"Small-box=1,1,PPM1", true, 0},       // the main page cannot show PPM inputs
        {"Small-box=1,1,AIL", true, 0},
        {"Small-box=1,1,", true, 0},
        {"Small-box=511,511,Timer4", true, 4},
        {"Bargraph=1,1,PPM2", true, 0},
        {"Bargraph=1,1,Virt10", true, 26},
        {"Bargraph=1,1,3,Ch1", false, 0},
        {"V-trim=1,1", false, 0},
        {"V-trim=1,1,0", true, 0},  // no trim ("None" in the editor): kept, so it reads back
        {"V-trim=1,1,7", false, 0},
        {"H-trim=1,1,6", true, 6},
        {"Toggle=1,1,1,2,GEAR", false, 0},  // all five numbers are needed
        {"Toggle=1,1,1,2,3,Nope", true, 0},
        {"Toggle=1,1,1,2,3,Sw_A", true, INP_SWA0},
        {"Model=1,1,9,9,9", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        load(std::string("[gui-24x12]\n") + c.line + "\n");
        EXPECT_EQ(c.kept, ELEM_USED(Model.elements[0]));
        EXPECT_EQ(c.src, ELEM_SRC(Model.elements[0]));
    }
}

TEST_F(ModelFileTest, LayoutHoldsAtMost27Elements)
{
    std::string text = "[gui-24x12]\n";
    // The x position doubles as a serial number. It starts at 1 because an element at 0, 0 would
    // end the list.
    for (int i = 1; i <= NUM_LAYOUT_ELEMS + 3; i++)
        text += "Battery=" + std::to_string(i) + ",1\n";
    load(text);
    // The last slot must hold the element numbered NUM_LAYOUT_ELEMS. A higher number would mean
    // that the three extra lines had overwritten it.
    EXPECT_EQ(unsigned{NUM_LAYOUT_ELEMS}, ELEM_X(Model.elements[NUM_LAYOUT_ELEMS - 1]));
}

TEST_F(ModelFileTest, EmptyTelemetryNamesNeverMatch)
{
    // DOVE leaves id 12 without a name; a box with an empty name is none.
    load("[radio]\nprotocol=DOVE\n[gui-24x12]\nSmall-box=1,1,\nSmall-box=1,2,TelemV2\n");
    EXPECT_EQ(TELEM_DOVE, TELEMETRY_Type());
    EXPECT_EQ(0u, ELEM_SRC(Model.elements[0]));
    // Box sources are 0 for none, 1 to 4 for the timers, then telemetry: id 2 comes out as 4 + 2 =
    // 6.
    EXPECT_EQ(6u, ELEM_SRC(Model.elements[1]));
}

TEST_F(ModelFileTest, NameReaderStopsAtTheName)
{
    // The comment line is skipped and the first name wins. The protocol line after it would show
    // up in Model if the reader went on and applied it.
    write("models/model5.ini", "; a comment\nname=First\nname=Second\n[radio]\nprotocol=DSMX\n");
    write("template/t.ini", "template=Plane\n[channel1]\ntemplate=simple\n");
    write("layout/late.ini", "[gui-24x12]\nname=Not top\n");
    const ModelRecord before = Model;
    char name[8];
    EXPECT_EQ(1, CONFIG_ReadModelName("models/model5.ini", name, sizeof name));
    EXPECT_STREQ("First", name);
    EXPECT_EQ(1, CONFIG_ReadModelName("template/t.ini", name, sizeof name));
    EXPECT_STREQ("Plane", name);
    // The key counts only above the first section heading, so a "name" inside the layout section
    // is not the file's name.
    EXPECT_EQ(0, CONFIG_ReadModelName("layout/late.ini", name, sizeof name));
    EXPECT_EQ(0, CONFIG_ReadModelName("models/missing.ini", name, sizeof name));
    EXPECT_TRUE(same_model(before, Model));
    EXPECT_EQ(unsigned{before.protocol}, Model.protocol);
}

TEST_F(ModelFileTest, IconHelpers)
{
    // Exactly the room needed for the longest icon path: 9 characters for "modelico/", 14 for the
    // file name and one for the terminator. A 15-character name would overrun it and is refused.
    char path[24] = "unchanged";
    EXPECT_EQ(1, CONFIG_ParseIconName(path, "fourteen_c.bmp"));
    EXPECT_STREQ("modelico/fourteen_c.bmp", path);
    for (const char *bad : {"fifteen_ch.bmp1", "../x.bmp", ".x.bmp", "a/b.bmp", "a\\b.bmp", "", "a..b"}) {
        // Set again on each pass so that the check below proves this call left the buffer alone.
        strcpy(path, "unchanged");
        EXPECT_EQ(0, CONFIG_ParseIconName(path, bad)) << bad;
        EXPECT_STREQ("unchanged", path);
    }

    load("type=multi\n");
    // With no icon named, the path follows from the model type. No such file was created here, so
    // this path is given without looking for it.
    EXPECT_STREQ("modelico/multi.bmp", CONFIG_GetCurrentIcon());
    load("icon=mine.bmp\n");
    EXPECT_STREQ("media/noicon.bmp", CONFIG_GetCurrentIcon());
    write("modelico/mine.bmp", "BM");
    // The model was not loaded again, so the file is looked for at each call and an icon added
    // later is picked up.
    EXPECT_STREQ("modelico/mine.bmp", CONFIG_GetCurrentIcon());

    EXPECT_STREQ("modelico/heli.bmp", CONFIG_GetIcon(MODELTYPE_HELI));
    EXPECT_STREQ("modelico/plane.bmp", CONFIG_GetIcon(MODELTYPE_PLANE));
    // A type outside the known ones gets the helicopter icon instead of reading past the table.
    EXPECT_STREQ("modelico/heli.bmp", CONFIG_GetIcon(7));
    EXPECT_EQ(1u, CONFIG_ParseModelType("PLANE"));
    EXPECT_EQ(2u, CONFIG_ParseModelType("multi"));
    EXPECT_EQ(0u, CONFIG_ParseModelType("boat"));
}

// Returns 0 for a match, as strcmp does. Space and underscore count as the same character in
// either argument, but a hyphen does not, and a name never matches its own prefix.
TEST(ModelNames, MapStrCaseCmp)
{
    EXPECT_EQ(0, mapstrcasecmp("AIL DR0", "ail_dr0"));
    EXPECT_EQ(0, mapstrcasecmp("a_b", "A B"));
    EXPECT_EQ(0, mapstrcasecmp("", ""));
    EXPECT_NE(0, mapstrcasecmp("abc", "ab"));
    EXPECT_NE(0, mapstrcasecmp("ab", "abc"));
    EXPECT_NE(0, mapstrcasecmp("x-y", "x_y"));
}

TEST(ModelNames, PlainFileNames)
{
    EXPECT_TRUE(CONFIG_IsPlainFileName("plane.ini", 13));
    // The size counts the terminator: 12 characters fit in 13 bytes, and the 13 characters of the
    // next name do not.
    EXPECT_TRUE(CONFIG_IsPlainFileName("twelve_c.ini", 13));
    EXPECT_FALSE(CONFIG_IsPlainFileName("thirteen.ini1", 13));
    // The limit of 64 rules out length as the reason. Two dots in a row are refused anywhere in
    // the name, and so are a leading dot, both kinds of slash and control characters.
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "x..y", ".ini", "tab\there"})
        EXPECT_FALSE(CONFIG_IsPlainFileName(bad, 64)) << bad;
}

// Inputs the fuzzer found whose written text did not read back to itself.
TEST_F(ModelFileTest, OddFilesAreWrittenAsTextThatReadsBackTheSame)
{
    struct Case {
        std::string file;
        std::function<void()> check;
    };
    const Case cases[] = {
        // 0 is no pulse width; the writer could not write it.
        {"[ppm-in]\nmode=stick\ndeltapw=x400\ncenterpw=0\n",
         [] {
             // The "x" is skipped and 400 is read, which is also the default, while the centre of
             // 0 is refused and stays at 1500.
             EXPECT_EQ(400, Model.ppmin_deltapw);
             EXPECT_EQ(1500, Model.ppmin_centerpw);
         }},
        // Read for one protocol, then another protocol: a list index its
        // table lacks, telemetry its layout does not name.
        {"[radio]\nprotocol=FrskyX\n[protocol_opts]\nAD2GAIN=100\n[radio]\nprotocol=DSMX\n",
         [] { EXPECT_EQ(0, Model.proto_opts[1]); }},
        {"[radio]\nprotocol=DSMX\n[telemalarm1]\nsource=Var.CR6\n[gui-24x12]\nSmall-box=1,1,Var.CR6\n"
         "Small-box=1,2,Timer1\n[radio]\nprotocol=DOVE\n",
         [] {
             // The second protocol line drops telemetry sources that the new protocol cannot name.
             // The box stays with no source, and the timer box, which does not depend on the
             // protocol, is untouched.
             EXPECT_EQ(0, Model.telem_alarm[0]);
             EXPECT_EQ(0u, ELEM_SRC(Model.elements[0]));
             EXPECT_EQ(BOX_FIRST_TIMER, ELEM_SRC(Model.elements[1]));
         }},
        {"[channel1]\nmin=-99999999999999999999999\nmax=99999999999999999999\n", [] {}},
        {"name=Trainer" + std::string(20, '\r') + "x\n", [] { EXPECT_STREQ("Trainer", Model.name); }},
        {"[virtchan1]\nname=Pitch    x\n", [] { EXPECT_STREQ("Pitch", Model.virtname[0]); }},
        // A disabled failsafe keeps its value in the record, which the file
        // cannot hold.
        {"[channel2]\nfailsafe=-30\nfailsafe=off\n", [] { EXPECT_EQ(-30, Model.limits[1].failsafe); }},
        // Standard mode: the pitch mixers of the three flight modes, none
        // of them a hold mixer (its switch is not the hold switch inverted).
        {"mixermode=Standard\n[virtchan3]\ntemplate=complex\n[mixer]\nsrc=THR\ndest=Virt3\n", [] {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        load(c.file);
        c.check();
        std::string first = written();
        // written() saved model 9, so this reads back exactly the text held in first. Text is
        // compared and not records, because a record can hold values the file does not show, such
        // as a disabled failsafe.
        CONFIG_ReadModel(9);
        EXPECT_EQ(first, written());
    }
}

// Quick page ids 0 and 1 both mean "none": neither is written, so a model
// whose editor stored 1 reads back to its own text.
TEST_F(ModelFileTest, QuickPageNoneIsNotWritten)
{
    write("layout/default.ini", TWO_ELEMENT_LAYOUT);
    load("name=Plain\n");
    const std::string plain = written();
    // Set directly in the record, as an editor would, because no line in a file leads to this
    // value.
    Model.pagecfg2_quickpage[3] = 1;
    EXPECT_EQ(plain, written());
    Model.pagecfg2_quickpage[3] = 13;
    EXPECT_NE(written().find("quickpage4=Mixer\n"), std::string::npos);
}

// An element left in the layout editor's "Delete" state (source byte 255)
// is saved without a source and reads back to the same text.
TEST_F(ModelFileTest, ElementInTheDeleteStateIsSavedWithoutASource)
{
    write("layout/default.ini", TWO_ELEMENT_LAYOUT);
    load("name=Plain\n");
    // The default layout fills slots 0 and 1, so slot 2 is the first free one and the list has no
    // gap.
    ELEM_SET(Model.elements[2], ELEM_TOGGLE, 4, 3, 255);
    ELEM_SET_SRC(Model.elements[0], 255);
    const std::string text = written();
    EXPECT_NE(text.find("Toggle=4,3,0,0,0,None\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Big-box=9,2,None\n"), std::string::npos) << text;
    // The text has to load before it is written again; comparing two writes of the same record
    // would prove nothing about reading.
    load(text);
    EXPECT_EQ(text, written());
}

// A trim element whose trim the editor set to "None" (0) keeps its place.
TEST_F(ModelFileTest, TrimElementWithoutATrimReadsBack)
{
    write("layout/default.ini", TWO_ELEMENT_LAYOUT);
    // The element without a trim stands between two others. If the reader dropped it, the one
    // after it would move up and the second text would differ.
    load("name=Plain\n[gui-24x12]\nV-trim=1,2,6\nV-trim=22,2,0\nH-trim=1,11,3\n");
    const std::string text = written();
    EXPECT_NE(text.find("V-trim=22,2,0\nH-trim=1,11,3\n"), std::string::npos) << text;
    load(text);
    EXPECT_EQ(text, written());
}
