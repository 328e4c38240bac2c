// The page framework.
#pragma once

#include "pages/page_text.h"

void PAGE_Init();
void PAGE_Event();
// Ends a running range test.
void PAGE_Test();
void PAGE_ShowLowBattDialog();

constexpr unsigned PAGE_COUNT = 28;  // page ids 0..27
// The name of page `id` as model files store quick pages: "None" for the
// main page and the menu (0, 1), "" for an unknown id.
const char *PAGE_GetName(unsigned id);
