// The headless backend: the firmware on a virtual millisecond clock.
//
// Two ways to drive it:
//  - inline (unit tests): firmware functions are called directly; the
//    platform's waits advance virtual time themselves, running the
//    interrupt at each millisecond it is armed for.
//  - lock-step (tavrolin-sim): SIM_Boot runs MAIN_Run on a thread of
//    its own, and the runner advances time with SIM_Advance. Only one of
//    the two threads runs at any moment; the interrupt runs on the
//    runner's thread while the firmware is parked in a wait, exactly
//    where the real interrupt could pre-empt it.
#pragma once
#include <cstdint>

#include "platform/emu_state.h"

// Thrown by HOST_Exit in inline mode, so a test can see the exit status.
struct SimExit {
    int status;
};

// Restarts virtual time at `start_ms` (inline mode) and forgets the
// interrupt.
void SIM_Reset(uint32_t start_ms = 0);
// Advances virtual time by one millisecond, running the interrupt if due.
void SIM_Step();

// Lock-step mode.
// A key held down at power-on (before SIM_Boot).
void SIM_HoldAtBoot(const EmuKeyEvent &ev);
// Starts the firmware and runs it until start-up has finished (its first
// idle wait: the main loop, or USB mode).
void SIM_Boot();
// Advances `ms` milliseconds, letting the firmware run whenever its wait
// ends. Returns false as soon as the firmware has exited.
bool SIM_Advance(uint32_t ms);
void SIM_KeyDown(const EmuKeyEvent &ev);
void SIM_KeyUp(const EmuKeyEvent &ev);
// The close box, answered with save or not.
void SIM_Close(bool save);
bool SIM_Exited(int *status);
// Virtual milliseconds since SIM_Reset / SIM_Boot.
uint32_t SIM_Elapsed();
// Number of interrupt runs so far.
uint64_t SIM_InterruptCount();
// True while the emulated interrupt runs (tests check that nothing in it
// allocates memory).
bool SIM_InInterrupt();
