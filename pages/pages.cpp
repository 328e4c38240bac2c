#include "pages/pages.h"

char tempstring[416];

void PAGE_Init() {}
void PAGE_Event() {}
void PAGE_Test() {}
void PAGE_ShowLowBattDialog() {}
