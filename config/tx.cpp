/*
 * Holds the shared settings record and bounds its stick mode.
 */
#include "config/tx.h"

TransmitterRecord Transmitter;

Mode CONFIG_StickMode()
{
    Mode mode = Transmitter.mode;
    return mode >= MODE_1 && mode <= MODE_4 ? mode : MODE_2;
}
