// tx.ini: the transmitter record read from the file and written back when
// it changed.
#pragma once
#include "config/tx.h"

// Defaults, then the hardware description, then tx.ini; takes the checksum.
void CONFIG_LoadTx();
// True once CONFIG_LoadTx has run (before that nothing may be saved over
// the user's files).
bool CONFIG_TxLoaded();
// Writes tx.ini from the record (atomically); 1 on success.
int CONFIG_WriteTx();
// Writes tx.ini only when the record changed since it was loaded or last
// written. 1 when the file is up to date, 0 when a needed write failed (the
// next save point tries again).
int CONFIG_SaveTxIfNeeded();
