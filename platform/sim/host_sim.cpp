#include <sys/mman.h>
#include <ucontext.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "engine/main.h"
#include "platform/air/air.h"
#include "platform/host.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"

namespace {

// 2026-01-01 00:00:00 UTC: the calendar clock of a simulated run.
constexpr int64_t SIM_EPOCH = 1767225600;

uint32_t start_ms;
uint32_t now_ms;
void (*isr)();
bool armed;
uint32_t armed_at;
int mask_depth;
uint64_t interrupts;
bool in_interrupt;

// Longest start-up SIM_Boot waits for.
constexpr uint32_t BOOT_LIMIT_MS = 10000;

// Lock-step state. The firmware runs as a coroutine on a stack of its
// own: a hand-off is a user-space context switch, not a thread wake-up.
enum Park { PARK_NONE, PARK_SLEEP, PARK_TICK };
bool lockstep;
Park park_kind = PARK_NONE;
uint32_t park_start;
uint32_t park_limit_ms;  // longest sleep of the current PARK_SLEEP
uint32_t last_idle_ms;   // when the firmware last parked in PARK_SLEEP
bool event_pending;
bool close_pending;
bool close_save;
bool exited;
int exit_status;
// Keys held before power-on: pressed again once the window exists.
EmuKeyEvent held_at_boot[8];
int num_held_at_boot;

// The firmware's stack: as large as a thread's, with a guard page below
// it so that an overflow faults instead of corrupting the heap.
constexpr size_t FIRMWARE_STACK_BYTES = 8u << 20;
constexpr size_t GUARD_BYTES = 64u << 10;
ucontext_t runner_context;
ucontext_t firmware_context;
char *firmware_stack;

}  // namespace

// AddressSanitizer must be told when the stack changes under it; these
// resolve only in a sanitized build and are null otherwise.
extern "C" void __sanitizer_start_switch_fiber(void **fake_stack_save, const void *bottom, size_t size)
    __attribute__((weak));
extern "C" void __sanitizer_finish_switch_fiber(void *fake_stack_save, const void **bottom_old,
                                                size_t *size_old) __attribute__((weak));

namespace {

void *runner_fake_stack;
void *firmware_fake_stack;
const void *runner_stack_bottom;
size_t runner_stack_size;

void start_switch(void **fake_stack_save, const void *bottom, size_t size)
{
    if (__sanitizer_start_switch_fiber)
        __sanitizer_start_switch_fiber(fake_stack_save, bottom, size);
}

void finish_switch(void *fake_stack_save, const void **bottom_old, size_t *size_old)
{
    if (__sanitizer_finish_switch_fiber)
        __sanitizer_finish_switch_fiber(fake_stack_save, bottom_old, size_old);
}

// Runner side: runs the firmware until it parks (or exits).
void switch_to_firmware()
{
    start_switch(&runner_fake_stack, firmware_stack + GUARD_BYTES, FIRMWARE_STACK_BYTES);
    swapcontext(&runner_context, &firmware_context);
    finish_switch(runner_fake_stack, nullptr, nullptr);
}

// Firmware side: hands control back to the runner.
void switch_to_runner()
{
    start_switch(&firmware_fake_stack, runner_stack_bottom, runner_stack_size);
    swapcontext(&firmware_context, &runner_context);
    finish_switch(firmware_fake_stack, &runner_stack_bottom, &runner_stack_size);
}

void firmware_entry()
{
    finish_switch(nullptr, &runner_stack_bottom, &runner_stack_size);
    MAIN_Run();
    // MAIN_Run ends through HOST_Exit; a plain return is an exit too.
    HOST_Exit(0);
}

void run_interrupt_if_due()
{
    // The signed difference survives a wrap of the clock: at time 5, an interrupt armed for
    // 0xFFFFFFFE is 7 ms overdue and runs.
    if (isr && armed && mask_depth == 0 && static_cast<int32_t>(now_ms - armed_at) >= 0) {
        // Disarmed before the call, so the handler can arm its next run. The raised mask depth
        // keeps a mask/unmask pair inside the handler from starting it again.
        armed = false;
        mask_depth++;
        interrupts++;
        in_interrupt = true;
        isr();
        in_interrupt = false;
        mask_depth--;
    }
}

// A tick wait ends as soon as the clock has moved, a sleep on an event, a close request or its
// time limit. With nothing parked the answer is false, so the runner does not resume.
bool wait_is_over()
{
    switch (park_kind) {
    case PARK_TICK: return now_ms != park_start;
    case PARK_SLEEP: return event_pending || close_pending || now_ms - park_start >= park_limit_ms;
    default: return false;
    }
}

// Firmware side: hands the baton to the runner until the wait is over.
void park(Park kind)
{
    park_kind = kind;
    park_start = now_ms;
    switch_to_runner();
    park_kind = PARK_NONE;
}

// Runner side: lets the parked firmware run until it parks again.
void resume_firmware()
{
    if (exited)
        return;
    if (park_kind == PARK_SLEEP)
        event_pending = false;
    switch_to_firmware();
}

void handle_close_request()
{
    if (close_pending) {
        // Cleared first, so that pumping events inside EMU_CloseWindow does not handle the request
        // twice.
        close_pending = false;
        EMU_CloseWindow(close_save);
    }
}

}  // namespace

uint32_t HOST_Millis()
{
    return now_ms;
}

int64_t HOST_UnixSeconds()
{
    return SIM_EPOCH + (now_ms - start_ms) / 1000;
}

bool HOST_StartInterrupt(void (*handler)(), uint32_t first_due_ms)
{
    isr = handler;
    armed = true;
    armed_at = first_due_ms;
    return true;
}

void HOST_ArmInterrupt(uint32_t due_ms, uint32_t)
{
    armed = true;
    armed_at = due_ms;
}

void HOST_StopInterrupt()
{
    isr = nullptr;
    armed = false;
}

void HOST_MaskInterrupt()
{
    mask_depth++;
}

void HOST_UnmaskInterrupt()
{
    // A signal that came due while masked is delivered at once.
    if (--mask_depth == 0)
        run_interrupt_if_due();
}

void HOST_SleepForEvents(uint32_t max_ms)
{
    if (lockstep) {
        park_limit_ms = max_ms;
        last_idle_ms = now_ms;
        park(PARK_SLEEP);
        handle_close_request();
        return;
    }
    for (uint32_t i = 0; i < max_ms; i++)
        SIM_Step();
}

void HOST_PumpEvents()
{
    if (lockstep)
        handle_close_request();
}

void HOST_WaitForInterrupt()
{
    if (lockstep)
        park(PARK_TICK);
    else
        SIM_Step();
}

// Virtual time moves only by the runner's steps: a chip's settling time
// passes at once.
void HOST_DelayMicroseconds(uint32_t) {}

void HOST_BuildWindow()
{
    for (int i = 0; i < num_held_at_boot; i++)
        EMU_KeyDown(held_at_boot[i]);
}
void HOST_ScreenChanged() {}

void HOST_Exit(int status)
{
    HOST_StopInterrupt();
    if (!lockstep)
        throw SimExit{status};
    exited = true;
    exit_status = status;
    // The firmware stays parked for good; the runner ends the process.
    for (;;)
        switch_to_runner();
}

void SIM_Reset(uint32_t start)
{
    start_ms = now_ms = start;
    isr = nullptr;
    armed = false;
    mask_depth = 0;
    interrupts = 0;
    SIM_SoundReset();
    AIR_Reset();
}

void SIM_Step()
{
    now_ms++;
    run_interrupt_if_due();
    // Comes after the interrupt, so sound started in this millisecond is already seen.
    SIM_SoundStep();
}

uint32_t SIM_Elapsed()
{
    return now_ms - start_ms;
}

uint32_t SIM_LastIdle()
{
    return last_idle_ms - start_ms;
}

uint64_t SIM_InterruptCount()
{
    return interrupts;
}

bool SIM_InInterrupt()
{
    return in_interrupt;
}

void SIM_HoldAtBoot(const EmuKeyEvent &ev)
{
    // Keys beyond the array's eight places are ignored. They are replayed by HOST_BuildWindow, so
    // they must be added before SIM_Boot.
    if (num_held_at_boot < static_cast<int>(std::size(held_at_boot)))
        held_at_boot[num_held_at_boot++] = ev;
}

void SIM_Boot()
{
    SIM_Reset(0);
    lockstep = true;
    void *stack = mmap(nullptr, GUARD_BYTES + FIRMWARE_STACK_BYTES, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED || mprotect(stack, GUARD_BYTES, PROT_NONE) != 0 ||
        getcontext(&firmware_context) != 0) {
        perror("tavrolin-sim: firmware stack");
        exit(1);
    }
    firmware_stack = static_cast<char *>(stack);
    firmware_context.uc_stack.ss_sp = firmware_stack + GUARD_BYTES;
    firmware_context.uc_stack.ss_size = FIRMWARE_STACK_BYTES;
    firmware_context.uc_link = nullptr;
    makecontext(&firmware_context, firmware_entry, 0);
    switch_to_firmware();
    // Start-up has finished when the firmware first idles (the main loop,
    // or USB mode); the first command sees the transmitter ready.
    for (uint32_t ms = 0; ms < BOOT_LIMIT_MS && !exited && park_kind != PARK_SLEEP; ms++) {
        SIM_Step();
        if (wait_is_over())
            resume_firmware();
    }
}

bool SIM_Advance(uint32_t ms)
{
    // The firmware gets its turn only in steps where its wait ends: a sleep of 20 ms is resumed
    // after 20 steps unless an event comes first.
    for (uint32_t i = 0; i < ms && !exited; i++) {
        SIM_Step();
        if (wait_is_over())
            resume_firmware();
    }
    return !exited;
}

void SIM_KeyDown(const EmuKeyEvent &ev)
{
    EMU_KeyDown(ev);
    event_pending = true;
    // A sleeping firmware reacts at once, with no time passing on the clock.
    if (wait_is_over())
        resume_firmware();
}

void SIM_KeyUp(const EmuKeyEvent &ev)
{
    EMU_KeyUp(ev);
    event_pending = true;
    if (wait_is_over())
        resume_firmware();
}

void SIM_Close(bool save)
{
    close_pending = true;
    close_save = save;
    if (wait_is_over())
        resume_firmware();
}

bool SIM_Exited(int *status)
{
    // The status is written only once the firmware has exited; a null pointer just asks whether it
    // has.
    if (exited && status)
        *status = exit_status;
    return exited;
}
