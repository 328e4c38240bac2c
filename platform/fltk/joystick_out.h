// The emulated transmitter as a joystick of the desktop: while the USB
// joystick protocol sends its reports, a virtual device made through
// /dev/uinput (8 axes, 4 buttons) carries them, so that a flight simulator
// on the same desktop sees the transmitter.
#pragma once
#include <cstdint>

constexpr unsigned JOYOUT_REPORT_SIZE = 9;  // 8 signed axis bytes, then the buttons
// Without a report for this long the virtual device is removed.
constexpr uint32_t JOYOUT_IDLE_MS = 2000;

// Takes a report (missing bytes read as 0, extra ones are ignored). Safe in
// interrupt context: it only copies the bytes.
void JOYOUT_Post(const uint8_t *report, unsigned len);
// Main loop: creates the device at the first report, sends each new report
// to it and removes it when reports stopped. Where /dev/uinput is not
// writable this is said once on standard error and nothing else happens.
void JOYOUT_Flush(uint32_t now_ms);
// Removes the device (at exit).
void JOYOUT_Close();
// The device node of the virtual joystick, or nullptr while there is none.
const char *JOYOUT_DeviceNode();
