// Channel monitor: the mixer's output channels ("Mixer output") or the
// transmitter's inputs ("Stick input") as percentages, two a row, redrawn
// as they change. Right and Left switch the view.
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "display/lcd.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"

namespace {

enum ChantestView : uint8_t { VIEW_MIXER_OUTPUT = 0, VIEW_STICK_INPUT = 1 };

// Every bar a view can show: all output and virtual channels, or the eight
// PPM inputs of the extend mode and every transmitter input.
constexpr unsigned MAX_BARS = NUM_PPM_INPUTS + NUM_TX_INPUTS;
static_assert(MAX_BARS >= NUM_CHANNELS);
constexpr int SHOWN_ROWS = LCD_ROWS - 1;  // the list's lines below the title
constexpr int BARS_PER_ROW = 2;
// A value is at most four characters: percentages stay within -327..327.
// The second bar ends before the last column, which is the list's
// scrollbar once the bars do not all fit.
constexpr int NAME_W = 7, VALUE_W = 4;
constexpr int BAR_X[BARS_PER_ROW] = {0, 12};
static_assert(BAR_X[1] + NAME_W + VALUE_W <= LCD_COLUMNS - 1);
constexpr int32_t PERCENT = 100;  // value scale per percent
constexpr int RETURN_TO_TXCFG = 2;

struct ChantestObjs {
    guiScrollable list;
    guiLabel arrow;
    // One label a bar, its name in the first seven columns and its value in
    // the four after: two labels a bar would not fit the page's storage.
    guiLabel bars[SHOWN_ROWS][BARS_PER_ROW];
};

struct ChantestMem {
    uint8_t view;  // ChantestView
    uint8_t bar_count;
    uint8_t source[MAX_BARS];  // what each bar shows, as a source number
    int32_t shown[MAX_BARS];   // the value each bar last drew, in percent
    char text[SHOWN_ROWS][BARS_PER_ROW][NAME_W + VALUE_W + 8];
    void (*return_cb)(int argument);
    int return_arg;
};

static_assert(std::is_trivially_copyable_v<ChantestObjs> && std::is_trivially_copyable_v<ChantestMem>);

ChantestObjs &objs = PAGE_Objs<ChantestObjs>();
ChantestMem &mem = PAGE_Mem<ChantestMem>();

// Handed from PAGE_ChantestModal to the init routine across the page change.
void (*pending_return_cb)(int argument);
int pending_return_arg;

int32_t bar_value(unsigned bar)
{
    unsigned src = mem.source[bar];
    volatile int32_t *inputs = MIXER_GetInputs();
    if (mem.view == VIEW_MIXER_OUTPUT && src < unsigned{SRC_FIRST_CHANNEL} + NUM_OUT_CHANNELS)
        return Channels[src - SRC_FIRST_CHANNEL] / PERCENT;
    return inputs[src] / PERCENT;
}

void add_bar(unsigned src)
{
    if (mem.bar_count < MAX_BARS)
        mem.source[mem.bar_count++] = static_cast<uint8_t>(src);
}

void count_bars()
{
    mem.bar_count = 0;
    if (mem.view == VIEW_MIXER_OUTPUT) {
        for (unsigned c = 0; c < NUM_CHANNELS; c++) {
            if (Model.templates[c] != MIXERTEMPLATE_NONE)
                add_bar(SRC_FIRST_CHANNEL + c);
        }
        return;
    }
    if ((Model.num_ppmin >> PPMIN_MODE_SHIFT) == PPM_IN_EXTEND) {
        // The count is six bits in the file: only eight inputs exist.
        unsigned count = Model.num_ppmin & PPMIN_COUNT_MASK;
        if (count > NUM_PPM_INPUTS)
            count = NUM_PPM_INPUTS;
        for (unsigned k = 0; k < count; k++)
            add_bar(SRC_FIRST_PPM + k);
    }
    for (unsigned i = 1; i <= INP_LAST; i++) {
        if (!((Transmitter.ignore_src >> i) & 1))
            add_bar(i);
    }
}

const char *bar_text(GuiObj *, const void *data)
{
    unsigned bar = static_cast<unsigned>(GUI_DataToInt(data));
    int slot = static_cast<int>(bar) % (SHOWN_ROWS * BARS_PER_ROW);
    char *text = mem.text[slot / BARS_PER_ROW][slot % BARS_PER_ROW];
    char name[INPUT_NAME_SIZE];
    INPUT_SourceName(name, mem.source[bar]);
    // The name in its seven columns, cut or padded, then the value.
    int n = 0;
    for (; n < NAME_W && name[n]; n++)
        text[n] = name[n];
    for (; n < NAME_W; n++)
        text[n] = ' ';
    tfp_snprintf(text + NAME_W, sizeof mem.text[0][0] - NAME_W, "%d", static_cast<int>(mem.shown[bar]));
    return text;
}

int row_cb(int absrow, int relrow, int y, void *)
{
    if (relrow < 0 || relrow >= SHOWN_ROWS)
        return 0;
    LabelDesc desc = labelDesc;
    desc.font = Display.Default.font;
    for (int b = 0; b < BARS_PER_ROW; b++) {
        unsigned bar = static_cast<unsigned>(absrow * BARS_PER_ROW + b);
        if (bar >= mem.bar_count)
            break;
        GUI_CreateLabelBox(&objs.bars[relrow][b], BAR_X[b], y, NAME_W + VALUE_W, 1, &desc, bar_text, nullptr,
                           GUI_IntToData(bar));
    }
    return 0;
}

void show_view()
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(mem.view == VIEW_STICK_INPUT ? "Stick input" : "Mixer output");
    count_bars();
    for (unsigned bar = 0; bar < mem.bar_count; bar++)
        mem.shown[bar] = bar_value(bar);
    GUI_CreateScrollable(&objs.list, 0, 1, LCD_COLUMNS, SHOWN_ROWS, 1,
                         static_cast<uint8_t>((mem.bar_count + 1) / BARS_PER_ROW), row_cb, nullptr, nullptr,
                         nullptr);
    GUI_CreateLabelBox(&objs.arrow, 22, 0, 2, 1, &Display.Default, nullptr, nullptr,
                       mem.view == VIEW_MIXER_OUTPUT ? "->" : "<-");
}

unsigned chantest_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    if (flags & BUTTON_LONGPRESS)
        return 0;
    if (buttons & BUTTON_Mask(BUT_EXIT)) {
        labelDesc.font = Display.Default.font;
        if (mem.return_cb)
            mem.return_cb(mem.return_arg);
        else if (mem.return_arg == RETURN_TO_TXCFG)
            PAGE_ChangeByID(PAGEID_TXCFG, -1);
        else
            PAGE_ChangeByID(PAGEID_MENU, -1);
        return 1;
    }
    if ((buttons & BUTTON_Mask(BUT_RIGHT)) && mem.view == VIEW_MIXER_OUTPUT) {
        mem.view = VIEW_STICK_INPUT;
        show_view();
        return 1;
    }
    if ((buttons & BUTTON_Mask(BUT_LEFT)) && mem.view == VIEW_STICK_INPUT) {
        mem.view = VIEW_MIXER_OUTPUT;
        show_view();
        return 1;
    }
    return 0;
}

}  // namespace

void PAGE_ChantestInit(int8_t argument)
{
    PAGE_SetModal(0);
    PAGE_SetActionCB(chantest_keys);
    mem.return_cb = pending_return_cb;
    mem.return_arg = pending_return_cb ? pending_return_arg : (argument > 0 ? argument : 0);
    pending_return_cb = nullptr;
    if (mem.view != VIEW_STICK_INPUT)
        mem.view = VIEW_MIXER_OUTPUT;
    show_view();
}

void PAGE_ChantestEvent()
{
    for (unsigned bar = 0; bar < mem.bar_count; bar++) {
        int32_t value = bar_value(bar);
        if (value == mem.shown[bar])
            continue;
        mem.shown[bar] = value;
        int row = static_cast<int>(bar) / BARS_PER_ROW - GUI_ScrollableCurrentRow(&objs.list.header);
        if (row >= 0 && row < GUI_ScrollableVisibleRows(&objs.list.header))
            GUI_Redraw(&objs.bars[row][bar % BARS_PER_ROW]);
    }
}

void PAGE_ChantestExit()
{
    mem.return_cb = nullptr;
}

void PAGE_ChantestModal(void (*return_cb)(int argument), int argument)
{
    pending_return_cb = return_cb;
    pending_return_arg = argument;
    PAGE_SetModal(0);
    PAGE_ChangeByID(PAGEID_CHANMON, 0);
    pending_return_cb = nullptr;
}
