/*
 * Switches between pages and passes the periodic event and the keys to the current one. `cur_page`
 * indexes the `pages` table; PAGE_ChangeByID runs the old page's exit, clears the shared storage
 * and runs the new page's init. Keys reach page_keys, which tries the quick-page switch before the
 * page's own callback. PAGE_Init has to come first, as it registers the key handler and opens the
 * splash page; PAGE_Deinit detaches the keys and hooks again. The remaining functions are helpers
 * pages share, such as the header and the mixer save.
 */
#include "pages/pages.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>

#include "config/display.h"
#include "config/layout.h"
#include "config/model.h"
#include "display/lcd.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "engine/ui_hooks.h"
#include "gui/gui.h"
#include "pages/menus.h"
#include "pages/page_storage.h"
#include "platform/host.h"
#include "platform/printf.h"
#include "protocol/protocol.h"

GuiObjects gui_objs;
PageMemory pagemem;
const char TavrolinVersion[] = "emu_koraxt5-QS-v5.0.0-2019-08-26";

namespace {

using PageInitFn = void (*)(int8_t argument);
using PageEventFn = void (*)();

// A page's routines; its name, as model files store quick pages, is the
// model file's (CONFIG_GetPageName).
struct PageEntry {
    // Required, as it is called without a null check.
    PageInitFn init;
    PageEventFn event;  // none: nothing every 100 ms
    PageEventFn exit;   // none: nothing on leaving
};

// Indexed by page id, so entries must stand in id order: one left out would shift those after it
// and leave a null init at the end.
constexpr PageEntry pages[PAGE_COUNT] = {
    {PAGE_MainInit, PAGE_MainEvent, PAGE_MainExit},
    {PAGE_MenuInit, nullptr, PAGE_MenuExit},
    {PAGE_ReverseInit, nullptr, nullptr},
    {PAGE_DrExpInit, PAGE_DrExpCurvesEvent, nullptr},
    {PAGE_SubtrimInit, nullptr, nullptr},
    {PAGE_TravelAdjInit, nullptr, PAGE_TravelAdjExit},
    {PAGE_ThroCurvesInit, PAGE_CurvesEvent, nullptr},
    {PAGE_PitCurvesInit, PAGE_CurvesEvent, nullptr},
    {PAGE_ThroHoldInit, nullptr, nullptr},
    {PAGE_GyroSenseInit, nullptr, nullptr},
    {PAGE_SwashInit, nullptr, nullptr},
    {PAGE_FailSafeInit, nullptr, nullptr},
    {PAGE_SwitchAssignInit, nullptr, nullptr},
    {PAGE_MixerInit, PAGE_MixerEvent, PAGE_MixerExit},
    {PAGE_ModelInit, PAGE_ModelEvent, PAGE_ModelExit},
    {PAGE_TimerInit, PAGE_TimerEvent, PAGE_TimerExit},
    {PAGE_TelemconfigInit, PAGE_TelemconfigEvent, PAGE_TelemconfigExit},
    {PAGE_VideoSetupInit, nullptr, nullptr},
    {PAGE_TrimInit, PAGE_TrimEvent, PAGE_TrimExit},
    {PAGE_MainLayoutInit, PAGE_MainLayoutEvent, PAGE_MainLayoutExit},
    {PAGE_TxConfigureInit, PAGE_TxConfigureEvent, PAGE_TxConfigureExit},
    {PAGE_TelemtestInit, PAGE_TelemtestEvent, nullptr},
    {PAGE_ChantestInit, PAGE_ChantestEvent, PAGE_ChantestExit},
    {PAGE_RangeInit, nullptr, PAGE_RangeExit},
    {PAGE_AboutInit, nullptr, nullptr},
    {PAGE_USBInit, PAGE_USBEvent, PAGE_USBExit},
    {PAGE_ExternalOSDInit, nullptr, nullptr},
    {PAGE_SplashInit, PAGE_SplashEvent, PAGE_SplashExit},
};
static_assert(std::size(pages) == PAGE_COUNT);
constexpr uint32_t NAVIGATION_KEYS = BUTTON_Mask(BUT_LEFT) | BUTTON_Mask(BUT_RIGHT) | BUTTON_Mask(BUT_DOWN) |
                                     BUTTON_Mask(BUT_UP) | BUTTON_Mask(BUT_ENTER) | BUTTON_Mask(BUT_EXIT);
// Pins the six keys to bits 8 to 13, so a renumbering of the buttons stops the build.
static_assert(NAVIGATION_KEYS == 0x3F00);
constexpr uint8_t LABEL_DESC_STYLE = 7;         // the scratch descriptor's style after start-up
constexpr int QUICK_RING = NUM_QUICKPAGES + 1;  // the main page and the four quick pages
constexpr uint8_t FIRST_QUICK_ID = 2;           // slots below this id are unset

constexpr int TELEMETRY_STATE_OFF = 0, TELEMETRY_STATE_ON = 1;  // of PROTOCOL_GetTelemetryState

// What the protocol layer, the battery check and the telemetry alarms ask of
// the pages.
constexpr UiHooks ui_hooks = {
    PAGE_DialogVisible,      PAGE_ShowSafetyDialog,   PAGE_ShowBindingDialog,
    PAGE_CloseBindingDialog, PAGE_ShowModuleDialog,   PAGE_Test,
    PAGE_ShowLowBattDialog,  PAGE_ShowTelemetryAlarm,
};

uint8_t cur_page;
// Lies outside `gui_objs` and `pagemem`, so positions survive page changes until
// PAGE_ResetKeptState.
uint16_t kept_positions[PAGE_COUNT];
// While nonzero, PAGE_ChangeByID refuses to leave the page.
uint8_t modal;
// Set on entering the main page and cleared on entering the menu; other pages leave it alone. A
// page reached from the main page thus keeps the quick keys, and one reached from the menu does
// not have them.
uint8_t quick_page_enabled;
ButtonCallback page_action_cb;
struct button_action page_registration;  // the framework key handler
guiLabel headerLabel;

unsigned page_keys(uint32_t buttons, uint8_t flags, void *data)
{
    if (GUI_IsModal())
        return 0;
    // A long Up or Down that switches pages is used up here and does not reach the page's
    // callback.
    if (quick_page_enabled) {
        unsigned acted = PAGE_QuickPage(buttons, flags);
        if (acted)
            return acted;
    }
    return page_action_cb ? page_action_cb(buttons, flags, data) : 0;
}

}  // namespace

void PAGE_Init()
{
    // The change to the splash page below runs the exit routine of the page named here, so this
    // must already be a valid id.
    cur_page = PAGEID_MAIN;
    // A modal flag left set would make the change to the splash page do nothing.
    modal = 0;
    quick_page_enabled = 0;
    GUI_RemoveAllObjects();
    page_action_cb = nullptr;
    PAGE_ResetKeptState();
    PAGE_RegisterUiHooks();
    BUTTON_RegisterCallback(&page_registration, NAVIGATION_KEYS,
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY, page_keys,
                            nullptr);
    PAGE_ChangeByID(PAGEID_SPLASH, 0);
    // Set after the splash page's init, so whatever that init leaves in the descriptor is
    // overwritten.
    labelDesc = LabelDesc{};
    labelDesc.font = Display.Default.font;
    labelDesc.style = LABEL_DESC_STYLE;
    labelDesc.font_color = 0xFFFF;
    labelDesc.fill_color = 0xFFFF;
    labelDesc.outline_color = 0xFFFF;
}

void PAGE_ResetKeptState()
{
    PAGE_MenuResetPositions();
    std::fill(std::begin(kept_positions), std::end(kept_positions), uint16_t{0});
    PAGE_ResetDialogs();
    PAGE_ResetStandardCurves();
    PAGE_ResetDrExp();
}

uint16_t &PAGE_KeptPosition(unsigned page_id)
{
    assert(page_id < PAGE_COUNT);
    // With asserts compiled out, an id out of range shares the main page's slot instead of
    // reaching past the array.
    return kept_positions[page_id < PAGE_COUNT ? page_id : PAGEID_MAIN];
}

void PAGE_RegisterUiHooks()
{
    UI_RegisterHooks(&ui_hooks);
}

// Neither runs the current page's exit routine nor removes its widgets.
void PAGE_Deinit()
{
    BUTTON_UnregisterCallback(&page_registration);
    UI_RegisterHooks(nullptr);
    page_action_cb = nullptr;
    quick_page_enabled = 0;
}

void PAGE_ChangeByID(unsigned id, int8_t argument)
{
    // A refused change is silent: the caller gets no result and the old page stays as it was.
    if (modal || GUI_IsModal() || id >= PAGE_COUNT)
        return;
    // The exit routine runs while the old page's storage and `cur_page` are still intact, so it
    // can read its state.
    PAGE_Exit();
    cur_page = static_cast<uint8_t>(id);
    // Keeps a key that is still held from going on to act as a long press on the new page.
    BUTTON_InterruptLongPress();
    if (pages[id].init == PAGE_MainInit)
        quick_page_enabled = 1;
    else if (pages[id].init == PAGE_MenuInit)
        quick_page_enabled = 0;
    // The old page's key callback would act on storage that is now cleared.
    page_action_cb = nullptr;
    // The widgets' records live in `gui_objs`, so the GUI has to let go of them before the bytes
    // are cleared.
    PAGE_RemoveAllObjects();
    // Cleared here as well because PAGE_RemoveAllObjects returns early, without clearing, when the
    // GUI is empty.
    gui_objs = GuiObjects{};
    pagemem = PageMemory{};
    // Comes last, so init finds zeroed storage and its own id in `cur_page`, and a key callback it
    // sets stays in force.
    pages[id].init(argument);
}

void PAGE_Event()
{
    if (pages[cur_page].event)
        pages[cur_page].event();
}

void PAGE_Exit()
{
    if (pages[cur_page].exit)
        pages[cur_page].exit();
}

// Restarts the range page in place, without the modal check or the clearing that PAGE_ChangeByID
// does.
void PAGE_Test()
{
    if (cur_page == PAGEID_RANGE) {
        pages[cur_page].exit();
        pages[cur_page].init(0);
    }
}

// Returns the previous value so that a caller can put it back afterwards.
uint8_t PAGE_SetModal(uint8_t on)
{
    uint8_t old = modal;
    modal = on;
    return old;
}

uint8_t PAGE_GetModal()
{
    return modal;
}

// Lasts until the next page change, which resets it to null before the new init runs.
void PAGE_SetActionCB(ButtonCallback callback)
{
    page_action_cb = callback;
}

unsigned PAGE_ExitToMenuKeys(uint32_t buttons, uint8_t flags, void *)
{
    // Releases count as handled whichever key they belong to; only presses are tested for Exit.
    if (flags & BUTTON_RELEASE)
        return 1;
    if (!(buttons & BUTTON_Mask(BUT_EXIT)))
        return 0;
    PAGE_ChangeByID(PAGEID_MENU, -1);
    return 1;
}

// Leaves `pagemem` alone, so a page can rebuild its widgets from the state it keeps there.
void PAGE_RemoveAllObjects()
{
    if (GUI_IsEmpty())
        return;
    GUI_RemoveAllObjects();
    memset(&gui_objs, 0, sizeof gui_objs);
    BUTTON_InterruptLongPress();
}

void PAGE_ShowHeaderWithHeight(const char *title, uint8_t font, int32_t width, int32_t height)
{
    LabelDesc desc{};
    desc.font = font;
    desc.style = LABEL_UNDERLINE;
    desc.font_color = 0xFFFF;
    desc.fill_color = 0;
    desc.outline_color = 1;
    GUI_CreateLabelBox(&headerLabel, 0, 0, width, height, &desc, nullptr, nullptr, title);
}

void PAGE_ShowHeader(const char *title)
{
    PAGE_ShowHeaderWithHeight(title, Display.Default.font, LCD_COLUMNS, 1);
}

void PAGE_ShowHeader_ExitOnly(const char *, void (*)()) {}
void PAGE_ShowHeader_SetLabel(const char *(*)(GuiObj *, const void *), void *) {}
void PAGE_RemoveHeader() {}

// Cuts after the last dash that fits in LCD_COLUMNS, or at the full width if there is none. Were
// the width 5, "AB-CD-EF" would split into "AB-" and "CD-EF". A text that fits goes whole into
// `first`, and the result is then an empty string.
const char *PAGE_SplitVersion(char *first, unsigned size)
{
    size_t length = strlen(TavrolinVersion), cut = length;
    if (length > LCD_COLUMNS) {
        cut = LCD_COLUMNS;
        for (size_t i = LCD_COLUMNS; i > 0; i--) {
            if (TavrolinVersion[i - 1] == '-') {
                cut = i;
                break;
            }
        }
    }
    // Without this, `size - 1` would wrap around to a huge length.
    if (size == 0)
        return TavrolinVersion + cut;
    // LCD_COLUMNS + 1 bytes are enough for any cut and its terminator.
    size_t n = std::min<size_t>(cut, size - 1);
    memcpy(first, TavrolinVersion, n);
    first[n] = '\0';
    return TavrolinVersion + cut;
}

// The model file names the quick pages; the names are its own.
static_assert(NUM_PAGE_NAMES == PAGE_COUNT);

const char *PAGE_GetName(unsigned id)
{
    return CONFIG_GetPageName(id);
}

unsigned PAGE_GetStartPage()
{
    return 1;
}

unsigned PAGE_GetNumPages()
{
    return PAGE_COUNT;
}

unsigned PAGE_GetID()
{
    return cur_page;
}

bool PAGE_IsValid(unsigned id)
{
    if (id >= PAGEID_SPLASH)
        return false;
    if (Model.mixer_mode == MIXER_STANDARD)
        return id != PAGEID_MIXER;
    // Outside standard mode, ids between the menu and the mixer page are not valid.
    return id <= PAGEID_MENU || id >= PAGEID_MIXER;
}

// Steps round a ring in which 0 is the main page and n is slot n - 1; a page in no slot counts as
// 0. With slots 5, unset, 9, unset, going up from page 5 skips position 2 and opens page 9, and
// the next step up reaches the main page.
void PAGE_ChangeQuick(int direction)
{
    const uint8_t *quick = Model.pagecfg2_quickpage;
    int position = 0;
    for (int q = 0; q < NUM_QUICKPAGES; q++) {
        if (quick[q] >= FIRST_QUICK_ID && quick[q] == cur_page) {
            position = q + 1;
            break;
        }
    }
    int step = direction > 0 ? 1 : -1;
    do {
        // Adding QUICK_RING keeps the remainder from going negative: down from 0 gives 4 in a ring
        // of five. Position 0 ends the loop, so it stops even with no slot set.
        position = (position + step + QUICK_RING) % QUICK_RING;
    } while (position != 0 && (quick[position - 1] < FIRST_QUICK_ID || quick[position - 1] >= PAGE_COUNT));
    if (position == 0)
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    else
        PAGE_ChangeByID(quick[position - 1], 0);
}

unsigned PAGE_QuickPage(uint32_t buttons, uint8_t flags)
{
    if (!(flags & BUTTON_LONGPRESS) || (flags & BUTTON_RELEASE))
        return 0;
    if (buttons & BUTTON_Mask(BUT_UP)) {
        PAGE_ChangeQuick(1);
        return 1;
    }
    if (buttons & BUTTON_Mask(BUT_DOWN)) {
        PAGE_ChangeQuick(-1);
        return 1;
    }
    return 0;
}

// Returns 1 with `buffer` untouched when telemetry is on. Otherwise it returns 0 and a two-line
// message, in which a state that is neither on nor off reads as not supported.
int PAGE_TelemStateCheck(char *buffer, unsigned size)
{
    int state = PROTOCOL_GetTelemetryState();
    if (state == TELEMETRY_STATE_ON)
        return 1;
    tfp_snprintf(buffer, size, "%s%s%s", "Telemetry", "\n",
                 state == TELEMETRY_STATE_OFF ? "is turned off" : "is not supported");
    return 0;
}

bool PAGE_SaveMixerSetup(unsigned channel, const Limit *limit, unsigned tmpl, const Mixer *mixers,
                         unsigned count)
{
    // The mixer keeps a channel's mixers by its template, so the template
    // is in place first; the pass sees the old set-up or the new one.
    unsigned old_tmpl = MIXER_GetTemplate(channel);
    // Masked so that no interrupt can run between the template change and the storing of its
    // mixers.
    HOST_MaskInterrupt();
    MIXER_SetTemplate(channel, tmpl);
    bool stored = MIXER_SetMixers(mixers, count);
    // The limit is written only once the mixers are accepted, so a refusal has just the template
    // to undo.
    if (stored)
        MIXER_SetLimit(channel, limit);
    else
        MIXER_SetTemplate(channel, old_tmpl);
    HOST_UnmaskInterrupt();
    if (!stored)
        return false;
    MUSIC_Play(MUSIC_SAVING);
    BUTTON_InterruptLongPress();
    return true;
}
