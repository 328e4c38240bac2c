/*
 * Works out where the main page's elements lie and searches the model's element slots by kind.
 * Sizes come from a table indexed by kind, except for the model icon, which takes the size of its
 * picture.
 */
#include "pages/main_layout.h"

#include <algorithm>

#include "display/lcd.h"

namespace {

struct ElemSize {
    int32_t w, h;
};
constexpr ElemSize elem_sizes[ELEM_LAST] = {
    {6, 1}, {6, 1}, {8, 11}, {1, 4}, {1, 9}, {11, 1}, {52, 36}, {4, 1}, {2, 1},
};

}  // namespace

unsigned MAINPAGE_KindGroup(unsigned kind)
{
    if (kind == ELEM_BIGBOX)
        return ELEM_SMALLBOX;
    if (kind == ELEM_HTRIM)
        return ELEM_VTRIM;
    return kind;
}

void GetElementSize(unsigned kind, int32_t *w, int32_t *h)
{
    *w = kind < ELEM_LAST ? elem_sizes[kind].w : 0;
    *h = kind < ELEM_LAST ? elem_sizes[kind].h : 0;
}

bool GetWidgetLoc(const elem &e, int32_t *x, int32_t *y, int32_t *w, int32_t *h)
{
    unsigned kind = ELEM_TYPE(e);
    if (!ELEM_USED(e) || kind >= ELEM_LAST)
        return false;
    *x = static_cast<int32_t>(ELEM_X(e));
    *y = static_cast<int32_t>(ELEM_Y(e));
    GetElementSize(kind, w, h);
    if (kind == ELEM_MODELICO) {
        // The icon's own size, which reads 0 x 0 on the character screen: a
        // box of the default size would erase the elements around it.
        uint16_t iw = 0, ih = 0;
        const char *icon = CONFIG_GetCurrentIcon();
        // Without an icon or its dimensions the size is 0 x 0; a larger picture is cut at the
        // right and lower screen edges.
        if (!icon || !LCD_ImageDimensions(icon, &iw, &ih))
            iw = ih = 0;
        *w = std::min<int32_t>(iw, std::max<int32_t>(0, LCD_COLUMNS - *x));
        *h = std::min<int32_t>(ih, std::max<int32_t>(0, LCD_ROWS - *y));
    }
    return true;
}

int MAINPAGE_FindNextElem(unsigned kind, int start)
{
    for (int i = std::max(start, 0); i < NUM_LAYOUT_ELEMS; i++) {
        const elem &e = Model.elements[i];
        // Used slots are expected to follow each other from 0, so the first empty one ends the
        // search and would hide elements behind it.
        if (!ELEM_USED(e))
            break;
        if (MAINPAGE_KindGroup(ELEM_TYPE(e)) == MAINPAGE_KindGroup(kind))
            return i;
    }
    return -1;
}
