// Placeholders for the system dialogs the protocol framework drives; the
// dialogs page replaces them. No dialog ever opens, so a deferred protocol
// start goes ahead at the next check.
#include "pages/pages.h"

void PAGE_ShowSafetyDialog() {}

void PAGE_ShowBindingDialog(int) {}

void PAGE_CloseBindingDialog() {}

void PAGE_ShowModuleDialog(const char *const *) {}

int PAGE_DialogVisible()
{
    return 0;
}
