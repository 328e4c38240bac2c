#include "engine/battery.h"

uint8_t BATTERY_Check()
{
    return 0;
}
