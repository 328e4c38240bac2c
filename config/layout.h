// The main-page layout as the model file holds it: the element kinds and
// their names, the packing of an element's word (x bits 0..8, y 9..17, kind
// 18..21, source in the top byte), the box sources, and the page names the
// file stores as quick pages.
#pragma once
#include <cstdint>

#include "config/model.h"

enum ElemKind : unsigned {
    ELEM_SMALLBOX,
    ELEM_BIGBOX,
    ELEM_TOGGLE,
    ELEM_BAR,
    ELEM_VTRIM,
    ELEM_HTRIM,
    ELEM_MODELICO,
    ELEM_BATTERY,
    ELEM_TXPOWER,
    ELEM_LAST,
};

constexpr unsigned ELEM_MAX_XY = 511;  // x and y are 9 bits wide

// Box source numbers: 0 none, 1..4 timers, 5..32 telemetry ids 1..28, from
// 33 the channel and virtual channel sources (26..51) plus 7.
enum : unsigned {
    BOX_FIRST_TIMER = 1,
    BOX_FIRST_TELEMETRY = 5,
    BOX_LAST_TELEMETRY = 32,
    BOX_FIRST_CHANNEL = 33,
    BOX_LAST_CHANNEL = 58,
    BOX_SOURCE_OFFSET = 7,  // box source - channel source
};
constexpr unsigned BOX_NAME_SIZE = 16;

inline unsigned ELEM_X(const elem &e)
{
    return e.blob & 0x1FF;
}
inline unsigned ELEM_Y(const elem &e)
{
    return (e.blob >> 9) & 0x1FF;
}
inline unsigned ELEM_TYPE(const elem &e)
{
    return (e.blob >> 18) & 0x0F;
}
inline unsigned ELEM_SRC(const elem &e)
{
    return e.blob >> 24;
}
// An element at 0, 0 is an empty slot and ends the list.
inline bool ELEM_USED(const elem &e)
{
    return ELEM_X(e) != 0 || ELEM_Y(e) != 0;
}
inline void ELEM_SET(elem &e, unsigned kind, unsigned x, unsigned y, unsigned src)
{
    e.blob = (x & 0x1FF) | (y & 0x1FF) << 9 | (kind & 0x0F) << 18 | (src & 0xFF) << 24;
}
inline void ELEM_SET_SRC(elem &e, unsigned src)
{
    e.blob = (e.blob & 0x00FFFFFF) | (src & 0xFF) << 24;
}

// "Small-box", "Big-box", "Toggle", "Bargraph", "V-trim", "H-trim",
// "Model", "Battery", "TxPower"; null for any other kind.
const char *GetElemName(unsigned kind);
// Name of box source `src` into `str` (BOX_NAME_SIZE bytes): timer,
// telemetry value or channel; `real` names virtual channels "Virt<n>".
const char *GetBoxSource(char *str, unsigned src, bool real);
const char *GetBoxSourceReal(char *str, unsigned src);

// The number of page ids a model may store as a quick page (0..27).
constexpr unsigned NUM_PAGE_NAMES = 28;
// The name of page `id` as model files store quick pages: "None" for the
// main page and the menu (0, 1), "" for an unknown id.
const char *CONFIG_GetPageName(unsigned id);
