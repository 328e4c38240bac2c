// Input sources, switches and their names.
#pragma once

const char *INPUT_SourceName(char *str, unsigned src);
void INPUT_CheckChanges();
