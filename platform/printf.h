// The firmware's own small formatted-output engine: %d %u %x %X %c %s %%,
// an optional 0 flag, a width and an ignored l. Used for all screen text
// and for writing the configuration files.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

typedef void (*putcf)(void *user, char c);

enum : uint32_t { TFP_NO_LIMIT = 0x80000000u };
// A larger field width in a format counts as this one.
constexpr int TFP_MAX_WIDTH = 1000;

// Emits characters through putc; at most limit - 1 of them.
void tfp_format(void *user, putcf putc, uint32_t limit, const char *fmt, va_list va);

void tfp_sprintf(char *buf, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tfp_snprintf(char *buf, uint32_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void tfp_fprintf(FILE *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Diagnostic output: discarded in this build.
void tfp_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Like tfp_fprintf, reporting whether every character reached the file.
bool tfp_fprintf_checked(FILE *f, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
