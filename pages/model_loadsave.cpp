// The file chooser: a list of models, templates or layouts (or a selector
// of icons with a preview) from which Enter loads, copies to, merges or
// chooses one entry, then goes back to the page that opened it.
//
// Directory listings are sorted by name, so the entries keep their order
// whatever order the file system lists them in; row texts are read from
// the files when a row is drawn.
#include <cstring>

#include "config/display.h"
#include "config/model.h"
#include "config/model_file.h"
#include "config/tx.h"
#include "config/tx_file.h"
#include "display/lcd.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "engine/model_load.h"
#include "pages/model_page.h"
#include "pages/page_storage.h"
#include "pages/pages.h"
#include "platform/host.h"
#include "platform/printf.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned MAX_MODELS = 200;   // model files counted at most
constexpr unsigned MAX_ENTRIES = 255;  // the list's entry count is a byte
constexpr size_t FILE_NAME_SIZE = 13;  // 8.3 names and their terminator

struct LoadSaveObjs {
    guiListbox list;
    guiTextSelect select;  // icon mode
    guiImage preview;
};

struct LoadSaveMem {
    char files[MAX_ENTRIES][FILE_NAME_SIZE];  // the directory's files, sorted
    char icon_path[sizeof Model.icon];        // the previewed icon
    uint8_t file_count;                       // entries of `files`
    uint8_t model_count;                      // model files 1..n
    uint8_t count;                            // entries listed
    uint8_t icon;                             // icon mode: the entry shown
};
static_assert(PAGE_IsStorableRecord<LoadSaveObjs>() && PAGE_IsStorableRecord<LoadSaveMem>());

LoadSaveObjs &objs = PAGE_Objs<LoadSaveObjs>();
LoadSaveMem &mem = PAGE_Mem<LoadSaveMem>();

// The chooser's mode and where it returns to.
uint8_t load_save;
LoadSaveReturnFn return_to;

struct ModeInfo {
    const char *dir;        // files listed, none for models only
    const char *extension;  // of the listed files
    const char *header;
};
constexpr ModeInfo modes[] = {
    {nullptr, nullptr, "Press ENT to load"},   {nullptr, nullptr, "Press ENT to copy to"},
    {"template", ".ini", "Press ENT to load"}, {"modelico", ".bmp", "Press ENT to load"},
    {"layout", ".ini", "Press ENT to load"},
};
static_assert(std::size(modes) == LOADSAVE_LAYOUT + 1);

int fold(char c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : static_cast<unsigned char>(c);
}

int compare_names(const char *a, const char *b)
{
    for (; *a && fold(*a) == fold(*b); a++, b++) {
    }
    return fold(*a) - fold(*b);
}

bool has_extension(const char *name, const char *extension)
{
    size_t len = strlen(name), ext = strlen(extension);
    return len > ext && compare_names(name + len - ext, extension) == 0;
}

// The plain files of `dir` ending in `extension`, sorted, at most `room`.
void list_files(const char *dir, const char *extension, unsigned room)
{
    mem.file_count = 0;
    if (!FS_OpenDir(dir))
        return;
    char name[FILE_NAME_SIZE];
    while (FS_ReadDir(name)) {
        if (!CONFIG_IsPlainFileName(name, FILE_NAME_SIZE) || !has_extension(name, extension))
            continue;
        unsigned at = mem.file_count;
        while (at > 0 && compare_names(mem.files[at - 1], name) > 0)
            at--;
        if (mem.file_count == room) {
            // Full: the name takes its place only ahead of the last one.
            if (at == room)
                continue;
            mem.file_count--;
        }
        memmove(mem.files[at + 1], mem.files[at], (mem.file_count - at) * FILE_NAME_SIZE);
        memcpy(mem.files[at], name, FILE_NAME_SIZE);
        mem.file_count++;
    }
    FS_CloseDir();
}

unsigned count_models()
{
    char path[CONFIG_PATH_SIZE];
    unsigned n = 0;
    while (n < MAX_MODELS) {
        CONFIG_ModelPath(path, n + 1);
        if (!fexists(path))
            break;
        n++;
    }
    return n;
}

bool dir_path(char *path, const char *dir, const char *file)
{
    if (strlen(dir) + 1 + strlen(file) >= CONFIG_PATH_SIZE)
        return false;
    tfp_snprintf(path, CONFIG_PATH_SIZE, "%s/%s", dir, file);
    return true;
}

// A row's text fits the list beside the selection marker: the name is cut
// so that the number and the mark after the name stay in view.
constexpr size_t ROW_CHARS = LCD_COLUMNS - 2;

const char *row_compose(unsigned number, const char *name, const char *mark)
{
    char prefix[8];
    tfp_snprintf(prefix, sizeof prefix, "%d: ", static_cast<int>(number));
    size_t fixed = strlen(prefix) + strlen(mark);
    char cut[ROW_CHARS + 1] = {};
    if (fixed < ROW_CHARS)
        strlcpy(cut, name, ROW_CHARS - fixed + 1);
    tfp_snprintf(tempstring, ROW_CHARS + 1, "%s%s%s", prefix, cut, mark);
    return tempstring;
}

// "%d: name" of a file's name or template key, "%d: NONE" without one.
const char *file_row_text(unsigned number, const char *path, const char *mark)
{
    char name[sizeof Model.name + 1];
    if (!CONFIG_ReadModelName(path, name, sizeof name))
        strlcpy(name, "NONE", sizeof name);
    return row_compose(number, name, mark);
}

// Row `number` for model `model` (both from 1).
const char *model_row_text(unsigned number, unsigned model, bool mark_current, const char *mark)
{
    if (mark_current && model == static_cast<unsigned>(CONFIG_GetCurrentModel())) {
        char name[sizeof Model.name + 1] = {};
        memcpy(name, Model.name, sizeof Model.name);
        return row_compose(number, name, CONFIG_IsModelChanged() ? " (unsaved)" : "");
    }
    char path[CONFIG_PATH_SIZE];
    CONFIG_ModelPath(path, model);
    return file_row_text(number, path, mark);
}

const char *layout_row_text(unsigned index)
{
    char path[CONFIG_PATH_SIZE];
    if (index >= mem.file_count || !dir_path(path, modes[load_save].dir, mem.files[index]) || !fexists(path))
        return "Unknown";
    return file_row_text(index + 1, path, "");
}

const char *row_text(uint8_t index, void *)
{
    switch (load_save) {
    case LOADSAVE_LOAD:
    case LOADSAVE_COPY: return model_row_text(index + 1u, index + 1u, true, "");
    case LOADSAVE_TEMPLATE: return layout_row_text(index);
    case LOADSAVE_LAYOUT:
        if (index < mem.file_count)
            return layout_row_text(index);
        return model_row_text(index + 1u, index + 1u - mem.file_count, false, "(M)");
    default: return "";
    }
}

void leave()
{
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    if (return_to)
        return_to(-1);
}

// Mode 0: another model becomes current, after the current one is saved.
// A failed save keeps the current model (its edits would be lost).
void load_model(unsigned k)
{
    if (k == static_cast<unsigned>(CONFIG_GetCurrentModel()))
        return;
    if (!CONFIG_SaveModelIfNeeded())
        return;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(static_cast<int>(k));
    CONFIG_SaveTxIfNeeded();
    HOST_MaskInterrupt();
    MIXER_Init();
    HOST_UnmaskInterrupt();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
}

// Mode 1: the current model written as model k, which becomes current
// only once that file is written.
void copy_model(unsigned k)
{
    if (!CONFIG_WriteModel(static_cast<int>(k)))
        return;
    CONFIG_ReadModel(static_cast<int>(k));
}

void load_layout(unsigned k)
{
    char path[CONFIG_PATH_SIZE];
    if (k > mem.file_count)
        CONFIG_ModelPath(path, k - mem.file_count);
    else if (!dir_path(path, modes[LOADSAVE_LAYOUT].dir, mem.files[k - 1]))
        return;
    CONFIG_ReadLayout(path);
}

void list_enter(GuiObj *, uint16_t, void *)
{
    // A list started with no row chosen (Copy To) acts only once one is.
    int selected = objs.list.selected;
    if (selected < 0 || selected >= mem.count)
        return;
    unsigned k = static_cast<unsigned>(selected) + 1;
    // A failed write keeps the current model; the main loop's save warning
    // tells it.
    switch (load_save) {
    case LOADSAVE_LOAD: load_model(k); break;
    case LOADSAVE_COPY: copy_model(k); break;
    case LOADSAVE_TEMPLATE: CONFIG_ReadTemplate(mem.files[k - 1]); break;
    case LOADSAVE_LAYOUT: load_layout(k); break;
    default: break;
    }
    leave();
}

// --- icons

const char *icon_entry_text(unsigned entry)
{
    if (entry == 0)
        return "Default";
    return entry - 1 < mem.file_count ? mem.files[entry - 1] : "Unknown";
}

void show_icon(unsigned entry)
{
    mem.icon = static_cast<uint8_t>(entry);
    if (entry == 0 || !CONFIG_ParseIconName(mem.icon_path, icon_entry_text(entry)))
        strlcpy(mem.icon_path, CONFIG_GetIcon(Model.type), sizeof mem.icon_path);
}

const char *icon_select_cb(GuiObj *, int8_t direction, void *)
{
    if (direction != 0) {
        bool changed = false;
        int32_t entry = GUI_TextSelectHelper(mem.icon, 0, mem.count - 1, direction, 1, 1, &changed);
        if (changed) {
            show_icon(static_cast<unsigned>(entry));
            GUI_ReplaceImage(&objs.preview.header, mem.icon_path, 0, 0);
        }
    }
    return icon_entry_text(mem.icon);
}

void icon_pressed(GuiObj *, void *)
{
    if (mem.icon == 0)
        memset(Model.icon, 0, sizeof Model.icon);
    else if (CONFIG_ParseIconName(mem.icon_path, icon_entry_text(mem.icon)))
        strlcpy(Model.icon, mem.icon_path, sizeof Model.icon);
    leave();
}

// The entry of the current icon (compared by file name), 0 for Default.
unsigned current_icon_entry()
{
    if (!Model.icon[0] || strncmp(Model.icon, MODEL_ICON_DIR, sizeof MODEL_ICON_DIR - 1) != 0)
        return 0;
    const char *file = Model.icon + sizeof MODEL_ICON_DIR - 1;
    for (unsigned i = 0; i < mem.file_count; i++)
        if (strncmp(mem.files[i], file, FILE_NAME_SIZE) == 0)
            return i + 1;
    return 0;
}

void build_icons()
{
    list_files(modes[LOADSAVE_ICON].dir, modes[LOADSAVE_ICON].extension, MAX_ENTRIES - 1);
    mem.count = static_cast<uint8_t>(mem.file_count + 1);
    mem.icon = static_cast<uint8_t>(current_icon_entry());
    if (mem.icon)
        strlcpy(mem.icon_path, CONFIG_GetCurrentIcon(), sizeof mem.icon_path);
    else
        show_icon(0);
    GUI_CreateTextSelectPlate(&objs.select, 6, 1, 12, 1, &Display.textsel, icon_pressed, icon_select_cb,
                              nullptr);
    GUI_CreateImageOffset(&objs.preview, 8, 3, 6, 4, 0, 0, mem.icon_path, nullptr, nullptr);
    GUI_SetSelected(&objs.select.header);
}

unsigned chooser_keys(uint32_t buttons, uint8_t flags, void *)
{
    if (flags & BUTTON_RELEASE)
        return 1;
    // The layout list is left on any key it does not take itself.
    if (load_save == LOADSAVE_LAYOUT || (buttons & BUTTON_Mask(BUT_EXIT))) {
        leave();
        return 1;
    }
    return 0;
}

}  // namespace

void MODELPage_ShowLoadSave(unsigned mode, LoadSaveReturnFn return_cb)
{
    if (mode > LOADSAVE_LAYOUT)
        mode = LOADSAVE_LOAD;
    load_save = static_cast<uint8_t>(mode);
    return_to = return_cb;
    PAGE_RemoveAllObjects();
    mem = LoadSaveMem{};
    PAGE_SetModal(1);
    PAGE_SetActionCB(chooser_keys);
    PAGE_ShowHeader(modes[mode].header);
    if (mode == LOADSAVE_ICON) {
        build_icons();
        return;
    }
    int16_t selected = 0;
    unsigned models = 0;
    if (mode != LOADSAVE_TEMPLATE)
        models = count_models();
    if (modes[mode].dir)
        list_files(modes[mode].dir, modes[mode].extension, MAX_ENTRIES - models);
    mem.model_count = static_cast<uint8_t>(models);
    mem.count = static_cast<uint8_t>(mem.file_count + models);
    if (mode == LOADSAVE_LOAD) {
        int current = CONFIG_GetCurrentModel();
        selected = current >= 1 && current <= mem.count ? static_cast<int16_t>(current - 1) : 0;
    } else if (mode == LOADSAVE_COPY) {
        selected = -1;
    } else if (mode == LOADSAVE_LAYOUT) {
        for (unsigned i = 0; i < mem.file_count; i++)
            if (compare_names(mem.files[i], "default.ini") == 0)
                selected = static_cast<int16_t>(i);
    }
    GUI_CreateListBoxPlateText(&objs.list, 0, 1, LCD_COLUMNS, 11, mem.count, selected, &Display.Default, 0,
                               row_text, nullptr, list_enter, nullptr);
    GUI_SetSelected(&objs.list.header);
}

void PAGE_LoadLayoutInit()
{
    MODELPage_ShowLoadSave(LOADSAVE_LAYOUT, PAGE_MainLayoutInit);
}
