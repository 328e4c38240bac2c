// hardware.ini over arbitrary bytes, read as the start-up reads it.
#include "config/tx.h"
#include "config/tx_file.h"
#include "fuzz/fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_workdir();
    remove("tx.ini");
    fuzz_write_file("hardware.ini", data, size);
    CONFIG_LoadTx();
    return 0;
}
