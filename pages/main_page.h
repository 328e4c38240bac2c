// The main page: the model name and the model's layout elements, kept up to
// date with as little redrawing as possible.
#pragma once
#include <cstdint>

#include "config/model.h"
#include "gui/gui.h"

// One element's widget; which member is used follows the element's kind.
union MainPageElemObj {
    guiLabel label;
    guiBarGraph bar;
    guiImage image;
};

struct MainPageObjs {
    guiLabel name;
    MainPageElemObj elem[NUM_LAYOUT_ELEMS];
};

struct MainPageMem {
    int32_t value[NUM_LAYOUT_ELEMS];  // the value each element shows
    uint32_t battery_mv;              // the voltage the battery label shows
    uint32_t next_scan;               // time of the next battery reading
    uint8_t created[NUM_LAYOUT_ELEMS];
};
