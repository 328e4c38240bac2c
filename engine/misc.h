// Small shared utilities: CRC-32, the LFSR random generator, UTF-8
// decoding, bounded string copy, strict number parsing, file existence and
// the waits for the Enter key.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t Crc(const void *data, size_t length);

constexpr uint32_t LFSR_FEEDBACK = 0x80200003u;
constexpr int LFSR_INTAP = 31;
uint32_t update_lfsr(uint32_t state, uint8_t byte);
// The shared generator's state at power-on; modules that keep a generator
// of their own start it here.
constexpr uint32_t RAND_SEED_START = 0xB2C54A2Fu;
// Feeds `byte` into *state (or the shared seed when state is null).
uint32_t rand32_r(uint32_t *state, uint8_t byte);
uint32_t rand32();

// Decodes one UTF-8 sequence of 1 to 6 bytes into *code and returns the
// position after it; null (and *code untouched) for an invalid lead byte or
// a sequence that the end of the string cuts short.
const char *utf8_to_u32(const char *text, uint32_t *code);

// Newer C libraries declare strlcpy themselves; this declaration matches
// theirs (C linkage, no exceptions), so both may be seen together.
extern "C" size_t strlcpy(char *dst, const char *src, size_t size) noexcept;

// The shared text buffer in which pages and the small utilities format the
// texts their labels show.
extern char tempstring[416];
// Copies src into the shared page text buffer (at most 399 characters).
char *tempstring_cpy(const char *src);

// A base-10 int with optional leading blanks and sign; 0 when anything
// follows the number, when there is no number, or when it does not fit.
int exact_atoi(const char *text);

// 1 when the file can be opened for reading.
int fexists(const char *path);

// Wait until Enter is held / released. The power key powers off instead,
// saving what the normal power-off saves.
void wait_press();
void wait_release();

// A short busy delay of `count` loop turns (chip reset timing).
void Delay(uint32_t count);

// USB mode: the device is enabled until the power key ends the program.
[[noreturn]] void USB_Connect();
