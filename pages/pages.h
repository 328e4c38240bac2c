// The page framework: one current page out of the page table, changed with
// PAGE_ChangeByID, a key handler ahead of the toolkit's that gives each page
// its own key callback and the quick pages, and the menus.
//
// How to write a page
// -------------------
// - Files: pages/<page>.cpp (standard-mode pages in pages/standard/), with a
//   header of its own only for what other pages call; the build picks up
//   every .cpp. pages/menus.cpp is the model: a constexpr table with a size
//   static_assert, storage taken by reference, short init and exit.
// - The table: the page's init, event and exit routines stand in its row of
//   `pages` (pages/pages.cpp), declared below under "Pages of the page
//   table"; a page with no event or exit has none there. A new routine of
//   an existing row is declared here.
// - Storage: widget records in `gui_objs`, everything else in `pagemem`,
//   through PAGE_Objs<T>() and PAGE_Mem<T>() (pages/page_storage.h), where
//   T is the page's own plain record (trivially copyable, no constructors),
//   checked at compile time against the areas' capacities. Both are zeroed
//   at every page change, `gui_objs` also at each PAGE_RemoveAllObjects, so
//   nothing survives in them that the page must keep: what outlives a visit
//   (a list position) is a file-local variable. Texts that labels show
//   outlive every draw: keep them in the page's records or build them in the
//   string callback (into `tempstring`).
// - Init (argument as the menu or the caller gives it): PAGE_SetModal for
//   modal sub-pages (else 0), PAGE_RemoveAllObjects, PAGE_ShowHeader, the
//   key callback (PAGE_SetActionCB), then the widgets. Exit remembers what
//   the next visit restores (PAGE_MenuInit's saved position is the model).
// - Key callback (keys, flags, data): consume Exit (return 1) and leave the
//   page, usually PAGE_ChangeByID(PAGEID_MENU, -1), which reopens the menu
//   at the same entry; leave the other keys to the toolkit (return 0)
//   unless the page needs them. Releases after a consumed press are
//   consumed too.
// - Event: the 100 ms routine, for what changes without a key (live
//   values, a pending action such as a calibration loop). A loop that
//   waits inside a page sleeps each pass (PWR_Sleep, as the main loop), or the
//   headless runner cannot advance.
// - Rows: a settings list is a table of PageRow (pages/page_rows.h), each
//   row a label and a selector bound to one field of a record, shown in a
//   scrollable region by PAGE_CreateRowList. Only rows that are truly the
//   page's own are written by hand.
// - Drawing only displays: a select callback called with direction 0 reads
//   and formats; it stores only on a key step (direction != 0) that changes
//   the value. Opening a page never changes the model or the settings.
// - Rebuilds: a change that adds or hides rows rebuilds the page (its init
//   routine or a build function: PAGE_RemoveAllObjects and create again);
//   a change of one value redraws only its widget (GUI_Redraw).
// - Tests: a scenario (tests/scenarios/NAME.sim, .out, .root/ for a model
//   of its own, .files/ for the files the root must hold afterwards) drives
//   the page from power-on through the menu, edits, presses the power key,
//   and checks the screen and the saved file. Unit tests on
//   tests/pages/page_fixture.h for rules a scenario cannot reach.
#pragma once
#include <cstdint>

#include "engine/buttons.h"
#include "engine/misc.h"  // tempstring

struct GuiObj;
struct Limit;
struct Mixer;

// Page ids, the index of the page table; also the numbers a model stores
// as its quick pages.
enum PageId : unsigned {
    PAGEID_MAIN = 0,
    PAGEID_MENU = 1,
    PAGEID_REVERSE = 2,
    PAGEID_DREXP = 3,
    PAGEID_SUBTRIM = 4,
    PAGEID_TRAVELADJ = 5,
    PAGEID_THROCURVES = 6,
    PAGEID_PITCURVES = 7,
    PAGEID_THROHOLD = 8,
    PAGEID_GYROSENSE = 9,
    PAGEID_SWASH = 10,
    PAGEID_FAILSAFE = 11,
    PAGEID_SWITCHASSIGN = 12,
    PAGEID_MIXER = 13,
    PAGEID_MODEL = 14,
    PAGEID_TIMER = 15,
    PAGEID_TELEMCFG = 16,
    PAGEID_VIDEOCFG = 17,
    PAGEID_TRIM = 18,
    PAGEID_MAINCFG = 19,
    PAGEID_TXCFG = 20,
    PAGEID_TELEMMON = 21,
    PAGEID_CHANMON = 22,
    PAGEID_RANGE = 23,
    PAGEID_ABOUT = 24,
    PAGEID_USB = 25,
    PAGEID_EXTERNALOSD = 26,
    PAGEID_SPLASH = 27,
};
constexpr unsigned PAGE_COUNT = 28;  // page ids 0..27

// The version text of the about and welcome pages.
extern const char TavrolinVersion[];
// The version text broken after a '-' to fit the screen's width: the first
// line into `first` (`size` bytes), the rest returned ("" when it fits).
const char *PAGE_SplitVersion(char *first, unsigned size);

// ---------------------------------------------------------------------------
// Framework

// Registers the framework's key handler and shows the welcome page, every
// page's kept state reset first (PAGE_ResetKeptState).
void PAGE_Init();
// What pages keep between visits back to its power-on values: lists at
// their first row, no mode or point remembered, no dialog open or warning
// held.
void PAGE_ResetKeptState();
// The list position page `page_id` keeps between visits (a scrollable row
// offset); 0 after PAGE_ResetKeptState.
uint16_t &PAGE_KeptPosition(unsigned page_id);
// The system dialogs closed and no warning held.
void PAGE_ResetDialogs();
// The standard curve pages without a remembered page, mode or point in
// use, and D/R & Exp without its remembered function.
void PAGE_ResetStandardCurves();
void PAGE_ResetDrExp();
// Registers the system dialogs and the range test's end as what the layers
// below ask of the pages (engine/ui_hooks.h); PAGE_Init does it.
void PAGE_RegisterUiHooks();
// Unregisters the framework's key handler and the dialogs (the counterpart
// of PAGE_Init).
void PAGE_Deinit();
// Change to page `id`, whose init routine gets `argument`. Refused while a
// page holds the lock or a dialog is open.
void PAGE_ChangeByID(unsigned id, int8_t argument);
// The current page's 100 ms routine.
void PAGE_Event();
// The current page's exit routine.
void PAGE_Exit();
// Ends a running range test (before the power-off save, on a critical battery).
void PAGE_Test();
// The page lock: while set, page changes are refused. Returns the old value.
uint8_t PAGE_SetModal(uint8_t on);
uint8_t PAGE_GetModal();
// The current page's key callback (keys, event, data): non-zero consumes
// the key. None removes it.
void PAGE_SetActionCB(ButtonCallback callback);
// The key callback of a page that only leaves: Exit goes back to the menu it
// was opened from (PAGE_ChangeByID(PAGEID_MENU, -1)), releases are consumed,
// every other key is the toolkit's.
unsigned PAGE_ExitToMenuKeys(uint32_t buttons, uint8_t flags, void *data);
// Removes every screen object and clears the page's widget storage; pages
// call it when they rebuild themselves.
void PAGE_RemoveAllObjects();
// The page title on the first line.
void PAGE_ShowHeader(const char *title);
void PAGE_ShowHeaderWithHeight(const char *title, uint8_t font, int32_t width, int32_t height);
// Header variants of larger screens; nothing on this one.
void PAGE_ShowHeader_ExitOnly(const char *title, void (*exit_cb)());
void PAGE_ShowHeader_SetLabel(const char *(*label_cb)(GuiObj *obj, const void *data), void *data);
void PAGE_RemoveHeader();
// The name of page `id` as model files store quick pages: "None" for the
// main page and the menu (0, 1), "" for an unknown id.
const char *PAGE_GetName(unsigned id);
// The range of ids offered as quick pages: PAGE_GetStartPage() up to
// PAGE_GetNumPages() - 1.
unsigned PAGE_GetStartPage();
unsigned PAGE_GetNumPages();
unsigned PAGE_GetID();
// Whether page `id` may be chosen as a quick page in the model's mixer mode.
bool PAGE_IsValid(unsigned id);
// Steps through the main page and the model's quick pages.
void PAGE_ChangeQuick(int direction);
// A long press of Up or Down changes the quick page; 1 when it acted.
unsigned PAGE_QuickPage(uint32_t buttons, uint8_t flags);
// 1 when the protocol's telemetry is on; otherwise 0 and the reason in
// `buffer` (at least 40 bytes).
int PAGE_TelemStateCheck(char *buffer, unsigned size);
// Stores an edited channel: its limit, template and mixers, then plays the
// saving sound. A list that does not fit beside the other channels' mixers
// changes nothing (no half-changed channel) and returns false.
bool PAGE_SaveMixerSetup(unsigned channel, const Limit *limit, unsigned tmpl, const Mixer *mixers,
                         unsigned count);

// ---------------------------------------------------------------------------
// System dialogs

// A warning with one "Ok" button; the message is cut to 63 characters.
// Nothing happens while another system dialog is open.
void PAGE_ShowWarning(const char *title, const char *message);
// The critical-battery warning: held until no other system dialog is open
// (kept outside the page storage, so no page rebuild drops it) and shown
// until its "Ok" is pressed.
void PAGE_ShowLowBattDialog();
// Shows a held warning (the critical battery, a save that failed) once no
// system dialog is open; the main loop calls it every 100 ms.
void PAGE_ShowPendingWarning();
void PAGE_ShowInvalidModule();
// Asks before a model is reset for the standard mixer; `label` (a GuiObj, or
// null) is redrawn after the reset.
void PAGE_ShowInvalidStandardMixerDialog(void *label);
// Asks before permanent timer `timer` (0-based) is reset.
void PAGE_ShowResetPermTimerDialog(void *object, int timer);
// Brings up the telemetry monitor for a sounding alarm, unless it is shown.
void PAGE_ShowTelemetryAlarm();
// Shows (or refreshes) the safety dialog while the protocol waits for safe inputs.
void PAGE_ShowSafetyDialog();
// Shows the binding dialog, or with `update_only` only refreshes an open one.
void PAGE_ShowBindingDialog(int update_only);
void PAGE_CloseBindingDialog();
// The missing-module warning; `names` holds one entry per module (null when present).
void PAGE_ShowModuleDialog(const char *const *names);
// True while a system dialog is open.
int PAGE_DialogVisible();

// ---------------------------------------------------------------------------
// Pages of the page table

void PAGE_MainInit(int8_t argument);
void PAGE_MainEvent();
void PAGE_MainExit();
void PAGE_MenuInit(int8_t argument);
void PAGE_MenuExit();
void PAGE_MainLayoutInit(int8_t argument);
void PAGE_MainLayoutEvent();
void PAGE_MainLayoutExit();
void PAGE_AboutInit(int8_t argument);
void PAGE_ExternalOSDInit(int8_t argument);
void PAGE_SplashInit(int8_t argument);
void PAGE_SplashEvent();
void PAGE_SplashExit();

// The editing pages.
// Standard mode (pages/standard/)
void PAGE_ReverseInit(int8_t argument);
void PAGE_DrExpInit(int8_t argument);
void PAGE_DrExpCurvesEvent();
void PAGE_SubtrimInit(int8_t argument);
void PAGE_TravelAdjInit(int8_t argument);
void PAGE_TravelAdjExit();
void PAGE_ThroCurvesInit(int8_t argument);
void PAGE_PitCurvesInit(int8_t argument);
void PAGE_CurvesEvent();
void PAGE_ThroHoldInit(int8_t argument);
void PAGE_GyroSenseInit(int8_t argument);
void PAGE_SwashInit(int8_t argument);
void PAGE_FailSafeInit(int8_t argument);
void PAGE_SwitchAssignInit(int8_t argument);
// Mixer
void PAGE_MixerInit(int8_t argument);
void PAGE_MixerEvent();
void PAGE_MixerExit();
// Model setup
void PAGE_ModelInit(int8_t argument);
void PAGE_ModelEvent();
void PAGE_ModelExit();
void PAGE_VideoSetupInit(int8_t argument);
// Timers, trims, transmitter configuration
void PAGE_TimerInit(int8_t argument);
void PAGE_TimerEvent();
void PAGE_TimerExit();
void PAGE_TrimInit(int8_t argument);
void PAGE_TrimEvent();
void PAGE_TrimExit();
void PAGE_TxConfigureInit(int8_t argument);
void PAGE_TxConfigureEvent();
void PAGE_TxConfigureExit();
// Telemetry and utility pages
void PAGE_TelemconfigInit(int8_t argument);
void PAGE_TelemconfigEvent();
void PAGE_TelemconfigExit();
void PAGE_TelemtestInit(int8_t argument);
void PAGE_TelemtestEvent();
void PAGE_ChantestInit(int8_t argument);
void PAGE_ChantestEvent();
void PAGE_ChantestExit();
// Opens the channel monitor (mixer output) from another page, whose own
// page ends: Exit then calls `return_cb` with `argument` in place of going
// back to the menu, and the caller shows itself again.
void PAGE_ChantestModal(void (*return_cb)(int argument), int argument);
void PAGE_RangeInit(int8_t argument);
void PAGE_RangeExit();
void PAGE_USBInit(int8_t argument);
void PAGE_USBEvent();
void PAGE_USBExit();
// The layout loader of the model load/save page; Exit re-runs the layout
// editor.
void PAGE_LoadLayoutInit();

// ---------------------------------------------------------------------------
// Screens shown inside a page

// Reorders, copies, inserts and deletes the entries of a list of `count`
// values (room for `max`, 0: fixed length). `done` is called with the new
// list on Save and then once more with none; Exit calls it with none only.
using ReorderTextCb = const char *(*)(uint8_t value);
using ReorderDoneCb = void (*)(uint8_t *list);
void PAGE_ShowReorderList(uint8_t *list, uint8_t count, uint8_t selected, uint8_t max, ReorderTextCb text_cb,
                          ReorderDoneCb done);
