// Widgets of the pages that are made of a few labels: the welcome page and
// About.
#pragma once
#include <cstdint>

#include "gui/gui.h"

struct SplashObjs {
    guiLabel name;
    guiLabel version[2];
    char version_head[32];
};

struct SplashMem {
    uint32_t deadline;  // 0 until the first 100 ms event
};

struct AboutObjs {
    guiLabel web;
    guiLabel version_title;
    guiLabel version[2];
    char version_head[32];
};
