// The protocol registry and life cycle.
#pragma once

void PROTOCOL_InitModules();
void PROTOCOL_CheckDialogs();
