#include "engine/inputs.h"

#include <cstring>

namespace {
const char *const input_names[] = {
    "None",  "AIL",   "ELE",   "THR",    "RUD",    "AUX2",   "HOLD0",  "HOLD1",  "TRN0",
    "TRN1",  "FMODE0", "FMODE1", "FMODE2", "MIX0",  "MIX1",   "MIX2",   "GEAR0",  "GEAR1",
    "AIL DR0", "AIL DR1", "SW A0", "SW A1", "SW A2", "SW B0", "SW B1", "SW B2",
};
}  // namespace

const char *INPUT_SourceName(char *str, unsigned src)
{
    const char *name = src < sizeof(input_names) / sizeof(input_names[0]) ? input_names[src] : "";
    strcpy(str, name);
    return str;
}

void INPUT_CheckChanges() {}
