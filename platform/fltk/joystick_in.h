// A Linux joystick or gamepad (evdev) as the transmitter's sticks. One
// device at a time; the window polls for one while none is open and drops
// it when it goes away. Nothing here blocks: device nodes are opened and
// read without waiting.
#pragma once

#include "platform/fltk/joystick_map.h"

// Reads the mapping file `ini_path` (a missing file means the defaults);
// a line it does not understand is reported once on standard error.
void JOYIN_Configure(const char *ini_path);
// Uses `map` as it stands (tests).
void JOYIN_SetMap(const JoystickMap &map);
// With no device open, opens the first event node of `dir` (event0,
// event1, ...) that is a joystick or gamepad with a mapped axis. Returns the
// open device's descriptor, or -1.
int JOYIN_Scan(const char *dir);
// Opens the event node `path` when it fits; its descriptor, or -1.
int JOYIN_Open(const char *path);
// Applies what the open device has queued to the stick inputs. False when
// the device is gone (unplugged): call JOYIN_Close.
bool JOYIN_Read();
// Closes the device; the sticks return to their keys.
void JOYIN_Close();
// The open device's name, or nullptr.
const char *JOYIN_DeviceName();
// The name the emulator's own virtual joystick carries; never read back
// as an input.
constexpr char JOYSTICK_OWN_NAME[] = "KORAX-T5-QS-Emu USB joystick";
