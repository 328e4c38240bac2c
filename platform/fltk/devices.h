// The emulator's desktop devices on the window's event loop: a joystick
// or gamepad as the sticks (polled for once a second while none is open),
// the virtual joystick of the USB protocol.
#pragma once

// Reads joystick.ini from the start directory and starts looking for a
// joystick; hooks the virtual joystick's output into the event loop.
void DEVICES_Start();
// Closes both and takes them off the event loop (at exit).
void DEVICES_Stop();
