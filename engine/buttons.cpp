#include "engine/buttons.h"

void BUTTON_Handler() {}
