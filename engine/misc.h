// Small shared utilities: CRC-32, the LFSR random generator, UTF-8
// decoding, bounded string copy, strict number parsing.
#pragma once
#include <cstddef>
#include <cstdint>

uint32_t Crc(const void *data, size_t length);

constexpr uint32_t LFSR_FEEDBACK = 0x80200003u;
constexpr int LFSR_INTAP = 31;
uint32_t update_lfsr(uint32_t state, uint8_t byte);
// Feeds `byte` into *state (or the shared seed when state is null).
uint32_t rand32_r(uint32_t *state, uint8_t byte);
uint32_t rand32();

size_t strlcpy(char *dst, const char *src, size_t size);

// USB mode: the device is enabled until the power key ends the program.
[[noreturn]] void USB_Connect();
