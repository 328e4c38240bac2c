#include "protocol/protocol.h"

void PROTOCOL_InitModules() {}
void PROTOCOL_CheckDialogs() {}
