// The storage the current page keeps its widgets and state in. Both areas
// are cleared at every page change, between the old page's exit routine and
// the new page's init routine; `gui_objs` also whenever a page rebuilds
// itself (PAGE_RemoveAllObjects).
//
// A page takes its records through the typed accessors, checked at compile
// time against the areas' capacities:
//
//     MixerObjs &objs = PAGE_Objs<MixerObjs>();   // widget records
//     MixerMem &mem = PAGE_Mem<MixerMem>();       // everything else
//
// so a new page declares its records in its own header (or .cpp) and edits
// nothing shared. Pages that show screens of their own inside one another
// (the reorder list, the toggle icon chooser) take the same storage: the
// inner screen replaces the outer one's widgets, and the outer page
// rebuilds itself when it comes back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "gui/gui.h"

// The system dialog, ahead of the page's widgets: its record and its text
// live as long as the page's objects, and a page rebuild that removes it
// also forgets that it was shown.
struct SystemDialogObjs {
    guiDialog dialog;
    char text[160];  // the dialog's message; outlives every draw
    uint8_t shown;
};

// The bytes of `gui_objs` that page changes clear: the dialog's record first,
// the current page's widget records after it.
constexpr size_t PAGE_GUI_OBJS_BYTES = 3260;
constexpr size_t PAGE_RECORD_ALIGN = alignof(std::max_align_t);
constexpr size_t PAGE_OBJS_OFFSET =
    (sizeof(SystemDialogObjs) + PAGE_RECORD_ALIGN - 1) / PAGE_RECORD_ALIGN * PAGE_RECORD_ALIGN;
// Widget records a page may keep.
constexpr size_t PAGE_OBJS_CAPACITY = PAGE_GUI_OBJS_BYTES - PAGE_OBJS_OFFSET;
// Page state a page may keep: the largest page (the mixer's template
// editor with its working copies, the file chooser) with room to spare.
constexpr size_t PAGE_MEM_CAPACITY = 4096;

struct GuiObjects {
    SystemDialogObjs dialog;
    alignas(PAGE_RECORD_ALIGN) unsigned char page[PAGE_OBJS_CAPACITY];
};

struct PageMemory {
    alignas(PAGE_RECORD_ALIGN) unsigned char page[PAGE_MEM_CAPACITY];
};

static_assert(offsetof(GuiObjects, dialog) == 0);
static_assert(offsetof(GuiObjects, page) == PAGE_OBJS_OFFSET);
// The alignment pads the record past the cleared bytes by less than one
// alignment unit.
static_assert(sizeof(GuiObjects) >= PAGE_GUI_OBJS_BYTES &&
              sizeof(GuiObjects) - PAGE_GUI_OBJS_BYTES < PAGE_RECORD_ALIGN);

extern GuiObjects gui_objs;
extern PageMemory pagemem;

// Zero-filled records only: no constructors, nothing that a clear breaks.
template <typename T>
constexpr bool PAGE_IsStorableRecord()
{
    return std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && alignof(T) <= PAGE_RECORD_ALIGN;
}

// The current page's widget records, laid over `gui_objs` after the dialog.
template <typename T>
T &PAGE_Objs()
{
    static_assert(PAGE_IsStorableRecord<T>(), "page records are plain, zero-fillable records");
    static_assert(sizeof(T) <= PAGE_OBJS_CAPACITY, "the page's widget records do not fit in gui_objs");
    return *std::launder(reinterpret_cast<T *>(gui_objs.page));
}

// The current page's state, laid over `pagemem`.
template <typename T>
T &PAGE_Mem()
{
    static_assert(PAGE_IsStorableRecord<T>(), "page state is a plain, zero-fillable record");
    static_assert(sizeof(T) <= PAGE_MEM_CAPACITY, "the page's state does not fit in pagemem");
    return *std::launder(reinterpret_cast<T *>(pagemem.page));
}
