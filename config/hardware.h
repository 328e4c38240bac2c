// The hardware description (hardware.ini): extra switches, the radio
// modules fitted and the transmitter id, read into Transmitter.
#pragma once

// Reads hardware.ini over the defaults CONFIG_LoadTx has set. Returns the
// reader's result (-1: no file, 0: all lines good, else first bad line).
int CONFIG_LoadHardware();
