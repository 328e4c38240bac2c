#include "pages/pages.h"

void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}
void PAGE_ShowLowBattDialog() {}
