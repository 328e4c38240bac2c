// tx.ini over arbitrary bytes. Whatever was read, the file written from the
// record must read back to the same record.
#include <cstring>

#include "config/tx.h"
#include "config/tx_file.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_workdir();
    remove("hardware.ini");
    fuzz_write_file("tx.ini", data, size);
    CONFIG_LoadTx();
    TransmitterRecord loaded = Transmitter;
    if (!CONFIG_WriteTx())
        abort();
    CONFIG_LoadTx();
    if (memcmp(&loaded, &Transmitter, sizeof(loaded)) != 0)
        abort();
    if (!CONFIG_SaveTxIfNeeded())
        abort();
    return 0;
}
