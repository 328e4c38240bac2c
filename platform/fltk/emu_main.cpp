/*
 * Records the start directory first, then hands control to the firmware.
 */
#include "engine/main.h"
#include "platform/fltk/workdir.h"

int main()
{
    WORKDIR_Remember();
    MAIN_Run();
}
