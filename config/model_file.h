// The model file: the text of models/model<n>.ini read into a record and
// written from one, the layout and template files read into one, and the
// checksum that tells whether Model differs from its file.
#pragma once
#include <cstddef>

#include "config/model.h"

constexpr size_t CONFIG_PATH_SIZE = 64;

// What a model file said beside the record's own fields.
struct ModelFileInfo {
    bool protocol_seen;  // a "protocol" line named a known protocol
    bool auto_map;       // "automap": the first five channels are in the order EATRG
};
// Called while a file is read, when a "protocol" line selects protocol `id`.
using ProtocolSelectedFn = void (*)(unsigned id);

// A fresh record: zeros and the fresh values beside them.
void CONFIG_FreshModel(ModelRecord *m);
// The fresh values beside zeros; also what a template merge puts back into
// the mixing part.
void CONFIG_ApplyFreshDefaults(ModelRecord *m);
// Reads the model file at `path` into `m` (a missing file leaves it as it
// is): -1 for a missing file, else the first line in error or 0.
int CONFIG_ReadModelFile(ModelRecord *m, const char *path, ProtocolSelectedFn on_protocol,
                         ModelFileInfo *info);
// What a file read under one protocol and then switched to another (a
// later "protocol" line) may leave behind: list options whose index the
// final option table does not have (they index its texts) become its first
// entry; telemetry that the final layout does not name is dropped.
void CONFIG_BoundProtocolValues(ModelRecord *m);
// The layout and quick pages of "layout/default.ini" into `m`.
bool CONFIG_ReadDefaultLayout(ModelRecord *m);
// "models/model<n>.ini" (n 0: "models/default.ini") into `path`
// (CONFIG_PATH_SIZE bytes).
void CONFIG_ModelPath(char *path, unsigned n);
// "template/<file_name>" into `path` (CONFIG_PATH_SIZE bytes); false when
// `file_name` is no plain name.
bool CONFIG_TemplatePath(char *path, const char *file_name);
// A copy of Model taken with the interrupt masked: the beep latch of the
// mixer pass may change Model.
const ModelRecord &CONFIG_SnapshotModel();
// Model as it is now counts as its file's content / as differing from it.
void CONFIG_SetModelSaved();
void CONFIG_ClearModelSaved();

// Writes Model as model `model_num`, replacing the file only once the whole
// text is on disk. 0 on any failure. The stored checksum is not touched.
int CONFIG_WriteModel(int model_num);
// True when Model differs from what was loaded or last saved.
bool CONFIG_IsModelChanged();
// Saves the current model when it changed; 0 when that save failed (the
// model then still counts as changed, so the next save point retries).
int CONFIG_SaveModelIfNeeded();
// Every save point's save: the model and tx.ini, each only when it changed,
// and nothing before the configuration was loaded (the records then hold
// defaults that must not overwrite the user's files). 0 when a needed
// write failed.
int CONFIG_SaveIfNeeded();
// Replaces the main-page layout and quick pages from `path`, which must be
// a file of "layout/" or "models/". 1 when every line was read.
int CONFIG_ReadLayout(const char *path);
// The value of the first "name" or "template" key before any section of
// the file at `path`, copied into `name` (at most size - 1 characters).
// Reading stops there; nothing else is touched. 0 when there is none.
int CONFIG_ReadModelName(const char *path, char *name, size_t size);
