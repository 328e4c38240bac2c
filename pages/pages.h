// The page framework.
#pragma once

// Shared text buffer in which pages format the texts their labels show.
extern char tempstring[416];

void PAGE_Init();
void PAGE_Event();
// Ends a running range test.
void PAGE_Test();
void PAGE_ShowLowBattDialog();
