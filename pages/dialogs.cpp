// The system dialogs: safety, binding, warnings and two confirmations. At
// most one is open; its record, its text and the "shown" mark live at the
// start of the page storage, so a page rebuild that removes the record also
// forgets the dialog. Texts that change while the dialog is open are
// rebuilt on each call and redrawn only when their CRC changes.
#include <cstring>
#include <iterator>

#include "config/file_writer.h"
#include "config/model.h"
#include "engine/inputs.h"
#include "engine/misc.h"
#include "engine/model_load.h"
#include "engine/timer.h"
#include "gui/gui.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/printf.h"
#include "protocol/protocol.h"

namespace {

constexpr int32_t DIALOG_X = 1, DIALOG_Y = 1, DIALOG_W = 22, DIALOG_H = 10;
constexpr size_t WARNING_LEN = 64;  // warnings keep at most 63 characters
constexpr unsigned MODEL_NAME_CHARS = 9;
constexpr unsigned MISSING_MODULE_SLOTS = 4;  // then the multi-module switch

enum DialogKind : uint8_t { DLG_NONE, DLG_SAFETY, DLG_BINDING, DLG_WARNING, DLG_CONFIRM };

// Valid only while the shown mark is set, so read it through current().
DialogKind open_kind;
// CRC of the text last put up by the safety or binding dialog.
uint32_t dialogcrc;
// One bit per safety source; a cleared bit means the user accepted that source as it is.
uint64_t safety_enabled = ~uint64_t{0};
// What a confirmation acts on (the dialog's own data is its message).
void *confirm_data;
// Set while the safety check closes its own dialog, so the result callback
// does not confirm a second time.
bool closing_safe;

// Warnings that must not be lost while another dialog is open: held here,
// outside the page storage, until their "Ok" is pressed.
enum PendingWarning : uint8_t { PENDING_LOW_BATTERY = 1, PENDING_SAVE_FAILED = 2 };
constexpr const char *pending_texts[] = {"Battery too low,\ncan't save!", "Save failed,\nold file kept!"};
static_assert(std::size(pending_texts) == PENDING_SAVE_FAILED);
uint8_t pending_warnings;
uint8_t pending_on_screen;  // the held warning the open dialog shows, or 0

SystemDialogObjs &sys()
{
    return gui_objs.dialog;
}

// The open dialog's kind; none once a page rebuild cleared its record.
DialogKind current()
{
    if (!sys().shown)
        open_kind = DLG_NONE;
    return open_kind;
}

uint32_t text_crc(const char *text)
{
    return Crc(text, strlen(text));
}

// Callers make sure that no dialog is open, since there is only one record. Without a string
// callback, data is the message text itself.
void open_dialog(DialogKind kind, const char *title, GuiStringCb string_cb, GuiDialogResultCb result_cb,
                 uint8_t type, void *data)
{
    open_kind = kind;
    sys().shown = 1;
    GUI_CreateDialog(&sys().dialog, DIALOG_X, DIALOG_Y, DIALOG_W, DIALOG_H, title, string_cb, result_cb, type,
                     data);
}

void forget_dialog()
{
    open_kind = DLG_NONE;
    sys().shown = 0;
}

// The result callback may already have forgotten the dialog; doing it again changes nothing.
void close_dialog(uint8_t result)
{
    if (current() != DLG_NONE)
        DialogClose(GUI_Obj(&sys().dialog), result);
    forget_dialog();
}

// ---- Safety ----

uint64_t safety_check()
{
    return PROTOCOL_CheckSafe() & safety_enabled;
}

int safe_value_percent(uint8_t requirement)
{
    switch (requirement) {
    case SAFE_MIN: return -100;
    case SAFE_MAX: return 100;
    default: return 0;
    }
}

// Describes only the lowest unsafe source; the text stays empty when there is none.
void build_safety_text()
{
    char *text = sys().text;
    text[0] = '\0';
    const uint64_t unsafe = safety_check();
    for (unsigned i = 0; i <= NUM_SOURCES; i++) {
        // Source i uses bit i of a 64-bit mask, so NUM_SOURCES has to stay below 64.
        if (!(unsafe & (uint64_t{1} << i)))
            continue;
        const unsigned source = PROTOCOL_SafetySource(i);
        // Source values are in hundredths of a percent: 5000 shows as 50%.
        const int value = PROTOCOL_SafetySourceValue(source) / 100;
        char name[INPUT_NAME_SIZE];
        INPUT_SourceName(name, source);
        tfp_snprintf(text, sizeof sys().text, "%s is %d%%,\nsafe value = %d%%", name, value,
                     safe_value_percent(Model.safety[i]));
        break;
    }
}

const char *safety_string_cb(GuiObj *obj, const void *)
{
    // Keeps the text while it matches the recorded CRC, and rebuilds it when it does not or when
    // no object is given.
    if (!(obj && text_crc(sys().text) == dialogcrc))
        build_safety_text();
    return sys().text;
}

// Makes all sources count again for the next check, dropping what the user accepted.
void confirm_safety()
{
    safety_enabled = ~uint64_t{0};
    PROTOCOL_Init(1);
}

// Each answer accepts one source. If others are still unsafe, the protocol is not started and the
// next PAGE_ShowSafetyDialog call opens the dialog for the next one.
void safety_result_cb(uint8_t, void *)
{
    forget_dialog();
    if (closing_safe)
        return;
    const uint64_t unsafe = safety_check();
    // Adding 1 to the complement isolates the lowest set bit: for 0110 it gives 0010, leaving 0100
    // for the next round.
    if (unsafe)
        safety_enabled &= ~(unsafe & (~unsafe + 1));  // the lowest unsafe source is accepted as it is
    if (!safety_check())
        confirm_safety();
}

// ---- Binding ----

void build_binding_text()
{
    char name[MODEL_NAME_CHARS + 1];
    strlcpy(name, Model.name, sizeof name);
    char *text = sys().text;
    const int32_t left = PROTOCOL_Binding();
    tfp_snprintf(text, sizeof sys().text, "Binding %s...\nPress ENT to stop", name);
    // -1 means there is no countdown to show. Otherwise the time is in milliseconds and rounds
    // down: 4500 shows as 4 seconds.
    if (left != -1) {
        const size_t n = strlen(text);
        tfp_snprintf(text + n, static_cast<uint32_t>(sizeof sys().text - n), "\n%d seconds left",
                     static_cast<int>(left / 1000));
    }
}

void binding_result_cb(uint8_t, void *)
{
    forget_dialog();
    // Binding is stopped whatever the result was.
    PROTOCOL_SetBindState(0);
}

// ---- Warnings and confirmations ----

void warning_result_cb(uint8_t, void *)
{
    forget_dialog();
    pending_warnings &= static_cast<uint8_t>(~pending_on_screen);
    pending_on_screen = 0;
}

void standard_mixer_result_cb(uint8_t result, void *)
{
    forget_dialog();
    void *data = confirm_data;
    // Anything but OK leaves the model untouched.
    if (result != 1)
        return;
    // Old mixers and limits are wiped before the template is read, so none of them remain where it
    // sets nothing.
    memset(Model.mixers, 0, sizeof Model.mixers);
    memset(Model.limits, 0, sizeof Model.limits);
    CONFIG_ReadTemplate("heli_std.ini");
    if (data)
        GUI_Redraw(static_cast<GuiObj *>(data));
}

void perm_timer_result_cb(uint8_t result, void *)
{
    forget_dialog();
    const intptr_t timer = GUI_DataToInt(confirm_data);
    if (result != 1 || timer < 0 || timer >= NUM_TIMERS)
        return;
    Model.timer[timer].val = 0;
    TIMER_Init();
}

// Dropped without notice while another dialog is open. The text is copied into the page storage,
// so callers may pass a local buffer.
void show_confirm(const char *text, GuiDialogResultCb cb, void *data)
{
    if (current() != DLG_NONE)
        return;
    strlcpy(sys().text, text, sizeof sys().text);
    confirm_data = data;
    open_dialog(DLG_CONFIRM, nullptr, nullptr, cb, DIALOG_OKCANCEL, sys().text);
}

}  // namespace

void PAGE_ResetDialogs()
{
    forget_dialog();
    dialogcrc = 0;
    safety_enabled = ~uint64_t{0};
    confirm_data = nullptr;
    closing_safe = false;
    pending_warnings = 0;
    pending_on_screen = 0;
}

// Meant to be called repeatedly: it opens the dialog, refreshes its text, or closes it and
// confirms once all sources are safe. While another dialog is open it does nothing.
void PAGE_ShowSafetyDialog()
{
    switch (current()) {
    case DLG_SAFETY:
        if (!safety_check()) {
            // close_dialog can run safety_result_cb, which must then leave the confirmation to the
            // call below.
            closing_safe = true;
            close_dialog(0);
            closing_safe = false;
            confirm_safety();
            return;
        }
        build_safety_text();
        if (text_crc(sys().text) != dialogcrc) {
            // Updated before the redraw, so that safety_string_cb finds a match and keeps the text
            // just built.
            dialogcrc = text_crc(sys().text);
            GUI_Redraw(GUI_Obj(&sys().dialog));
        }
        return;
    case DLG_NONE:
        // The text is built before the first draw, so the dialog never
        // shows blank.
        build_safety_text();
        dialogcrc = text_crc(sys().text);
        open_dialog(DLG_SAFETY, nullptr, safety_string_cb, safety_result_cb, DIALOG_OK, nullptr);
        return;
    default: return;
    }
}

// With update_only set it refreshes an open binding dialog but never opens one.
void PAGE_ShowBindingDialog(int update_only)
{
    const DialogKind kind = current();
    // This test comes before the text is built because all dialogs share one buffer; building
    // first would overwrite another dialog's message.
    if ((update_only && kind == DLG_NONE) || (kind != DLG_NONE && kind != DLG_BINDING))
        return;
    build_binding_text();
    const uint32_t crc = text_crc(sys().text);
    if (kind == DLG_BINDING) {
        if (crc != dialogcrc)
            GUI_Redraw(GUI_Obj(&sys().dialog));
    } else {
        open_dialog(DLG_BINDING, nullptr, nullptr, binding_result_cb, DIALOG_OK, sys().text);
    }
    dialogcrc = crc;
}

void PAGE_CloseBindingDialog()
{
    if (current() == DLG_BINDING)
        close_dialog(0);
}

void PAGE_ShowWarning(const char *title, const char *message)
{
    if (current() != DLG_NONE)
        return;
    tfp_snprintf(sys().text, WARNING_LEN, "%s", message);
    pending_on_screen = 0;
    open_dialog(DLG_WARNING, title, nullptr, warning_result_cb, DIALOG_OK, sys().text);
}

void PAGE_ShowLowBattDialog()
{
    pending_warnings |= PENDING_LOW_BATTERY;
    PAGE_ShowPendingWarning();
}

void PAGE_ShowPendingWarning()
{
    if (CONFIG_TakeSaveFailure())
        pending_warnings |= PENDING_SAVE_FAILED;
    // Also when a page rebuild dropped the held warning before its "Ok".
    if (!pending_warnings || current() != DLG_NONE)
        return;
    const unsigned index = static_cast<unsigned>(__builtin_ctz(pending_warnings));
    PAGE_ShowWarning(nullptr, pending_texts[index]);
    pending_on_screen = static_cast<uint8_t>(1u << index);
}

void PAGE_ShowInvalidModule()
{
    PAGE_ShowWarning(nullptr, "Bad/missing\nprotocol modules!");
}

// names needs MISSING_MODULE_SLOTS + 1 entries, null where nothing is missing. A name in the last
// one is shown alone.
void PAGE_ShowModuleDialog(const char *const *names)
{
    dialogcrc = 0;
    char msg[WARNING_LEN];
    tfp_snprintf(msg, sizeof msg, "Missing Modules:\n");
    const auto append = [&msg](const char *fmt, const char *name) {
        const size_t n = strlen(msg);
        tfp_snprintf(msg + n, static_cast<uint32_t>(sizeof msg - n), fmt, name);
    };
    if (names[MISSING_MODULE_SLOTS]) {
        append("%s", names[MISSING_MODULE_SLOTS]);
    } else {
        unsigned given = 0;
        // The first name is written out and a second only adds dots: null, A, B, C gives " A ...".
        for (unsigned i = 0; i < MISSING_MODULE_SLOTS && given < 2; i++) {
            if (names[i])
                append(given++ == 0 ? " %s" : " ...", names[i]);
        }
    }
    PAGE_ShowWarning(nullptr, msg);
}

void PAGE_ShowInvalidStandardMixerDialog(void *label)
{
    show_confirm("Model needs reset\nfor standard mixer", standard_mixer_result_cb, label);
}

void PAGE_ShowResetPermTimerDialog(void *, int timer)
{
    char text[80];
    tfp_snprintf(text, sizeof text, "Do you really want\nto reset the\n permanent timer %d?", timer + 1);
    show_confirm(text, perm_timer_result_cb, GUI_IntToData(timer));
}

int PAGE_DialogVisible()
{
    // Asking current() also gives the right answer after a page rebuild has cleared the record.
    return current() != DLG_NONE;
}
