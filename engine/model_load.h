// Loading a model: its file read into a copy (config/model_file.h), the copy
// made current in one step, then every subsystem that runs from the model
// restarted — the protocol, the mixer, the timers, the trims, the standard
// mixer and the PPM input.
#pragma once

// Makes model `model_num` current and loads "models/model<n>.ini" (0:
// "models/default.ini"); a missing file gives a fresh model. Returns 1.
int CONFIG_ReadModel(int model_num);
// Gives the current model the content of model 0, keeping its number.
void CONFIG_ResetModel();
// Merges "template/<file_name>" into the mixing part of the model. On a
// missing file or a bad line the model is left as it was and 0 returned.
int CONFIG_ReadTemplate(const char *file_name);
