// The page framework.
#pragma once

void PAGE_Init();
void PAGE_Event();
// Ends a running range test.
void PAGE_Test();
void PAGE_ShowLowBattDialog();
