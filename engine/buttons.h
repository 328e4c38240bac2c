// Buttons and key events.
#pragma once

void BUTTON_Handler();
