// The seam between the firmware and the machine it runs on.
//
// Two backends implement these operations: platform/fltk (the emulator
// window, a POSIX timer signal as the interrupt, PortAudio) and platform/sim
// (virtual time, injected keys, captured screen). Firmware code calls only
// the operations declared here and in the other platform/ headers.
#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock; starts anywhere and wraps at 2^32.
uint32_t HOST_Millis();
// Seconds of the calendar clock (UNIX time).
int64_t HOST_UnixSeconds();

// Starts the emulated interrupt: `isr` runs first at the millisecond count
// `first_due_ms`, then at the expiries asked for with HOST_ArmInterrupt.
// Returns false on failure.
bool HOST_StartInterrupt(void (*isr)(), uint32_t first_due_ms);
// Asks for the next run of the interrupt at the millisecond count `due_ms`
// (at once when it has passed). `tick_ms` is the next deadline of the
// steady 5 ms tick (`due_ms` when it does not run), on which a backend may
// keep a repeating timer. Called with the interrupt masked or from it.
void HOST_ArmInterrupt(uint32_t due_ms, uint32_t tick_ms);
void HOST_StopInterrupt();
// Keep the interrupt from running between the two calls (nestable).
void HOST_MaskInterrupt();
void HOST_UnmaskInterrupt();

// Waits at most `max_ms` for window events and dispatches them; returns
// earlier once an event was handled.
void HOST_SleepForEvents(uint32_t max_ms);
// Dispatches pending window events without waiting.
void HOST_PumpEvents();
// Sleeps until the interrupt has run at least once more. Every busy-wait of
// the firmware polls through this, so no loop spins the processor.
void HOST_WaitForInterrupt();
// A chip driver's wait of `us` microseconds (a crystal settling, a
// calibration): the window waits that long in real time; the headless
// backend returns at once without moving its clock, so that what it records
// never depends on wall time.
void HOST_DelayMicroseconds(uint32_t us);

// The window: built once at start-up; told when the screen image changed.
void HOST_BuildWindow();
void HOST_ScreenChanged();

// The radio SPI and the transmitter's other outputs, as the backend sees
// them: the headless one records every chip-select frame, every packet sent
// on the air, the PPM pulse trains and the USB reports (a test may also
// answer the exchange with a chip model); the window offers the USB reports
// to the desktop as a virtual joystick and ignores the rest. All may
// be called from the interrupt and never allocate.
void HOST_RadioSelect(int module);
void HOST_RadioDeselect(int module);
// One byte exchanged with the selected chip; returns the byte received.
uint8_t HOST_RadioExchange(uint8_t sent);
// One byte read over the A7105's bidirectional data pin.
uint8_t HOST_RadioRead3Wire();
// A packet a chip driver hands its chip for transmission on `channel`.
void HOST_RadioPacket(int module, unsigned channel, const uint8_t *payload, unsigned len);
// The chip's reset line was pulsed (the chip models forget their state).
void HOST_RadioReset(int module);
// Whether a receiver at the other end of the air answers the chips.
bool HOST_RadioReceiverAnswers();
// A PPM pulse train: pulse widths in microseconds up to a terminating 0.
void HOST_PpmPulses(const volatile uint16_t *pulses);
// A USB joystick report.
void HOST_UsbReport(const uint8_t *report, unsigned len);

// Stops the interrupt and the audio stream, then ends the process.
[[noreturn]] void HOST_Exit(int status);

// The buzzer's output stream (platform/sound.cpp is the only caller).
// Opens the stream, stopped; false when there is no audio device.
bool HOST_SoundOpen();
// A start request was published: the stream should run until SOUND_Fill
// reports silence. Called from any context, the interrupt included: the
// backends only post a semaphore or set a flag.
void HOST_SoundWake();
void HOST_SoundClose();
// What the buzzer plays, for the headless backend's record of it: a tune
// begins (its event's section name), a note starts (from the audio side).
void HOST_SoundTuneStarted(const char *name);
void HOST_SoundNoteStarted(unsigned frequency, unsigned volume, unsigned duration_ms);
