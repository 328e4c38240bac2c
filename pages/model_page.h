// The model setup page, its modal sub-pages (swash plate, protocol options,
// PPM input, video) and the file chooser that loads, copies, resets and
// decorates the current model; the layout editor borrows the chooser to
// pick a layout.
#pragma once
#include <cstdint>

#include "gui/gui.h"
#include "pages/page_rows.h"

// The file chooser's modes, the argument of MODELPage_ShowLoadSave.
enum LoadSaveMode : uint8_t {
    LOADSAVE_LOAD = 0,      // load a model
    LOADSAVE_COPY = 1,      // copy the current model to another number
    LOADSAVE_TEMPLATE = 2,  // merge a template into the model
    LOADSAVE_ICON = 3,      // choose the model's icon
    LOADSAVE_LAYOUT = 4,    // load a main-page layout
};
// Where the chooser goes when it is left: the page it was opened from.
using LoadSaveReturnFn = void (*)(int8_t argument);

// Replaces the screen with the file chooser in `mode`; on leaving it
// removes its objects and calls `return_cb` with -1.
void MODELPage_ShowLoadSave(unsigned mode, LoadSaveReturnFn return_cb);

// The modal sub-pages of the model setup page; Exit returns to it.
void MODELPAGE_Config();   // swash plate (Heli), title by model type
void MODELPROTO_Config();  // the protocol's options
void MODELTRAIN_Config();  // PPM input
void MODELVIDEO_Config();  // video output

// Shown rows of the model page and its sub-pages: the 11 lines under the
// header.
constexpr unsigned MODEL_SHOWN_ROWS = 11;

struct ModelPageObjs {
    union {
        struct {
            guiScrollable list;
            PageRowObjs shown[MODEL_SHOWN_ROWS];
            guiTextSelect protocol;  // the protocol row's own widgets
            guiButton bind;
        } page;
        guiKeyboard keyboard;  // takes the whole screen
    };
};

struct ModelPageMem {
    char text[24];         // the keyboard's copy of the name or the fixed id
    uint32_t last_power;   // the Tx power chosen on this visit
    uint8_t file_choice;   // the "File" row's value
    uint8_t keyboard_for;  // what the open keyboard edits
};
