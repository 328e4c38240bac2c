/*
 * Formats text one character at a time and hands each to a callback. tfp_format walks the format
 * string, fetches the arguments and sends all output through an Emitter, which counts characters
 * and enforces the limit. The public functions differ only in the sink they supply: a memory
 * buffer, a file, or one that discards everything.
 */
#include "platform/printf.h"

namespace {

struct Emitter {
    void *user;
    putcf putc;
    uint32_t limit;
    uint32_t count;

    void emit(char c)
    {
        // Leaves room for a terminator: a limit of 8 lets 7 characters through, and 0 or 1 lets
        // none. Formatting goes on after the limit, but its output is dropped.
        if (count + 1 < limit) {
            putc(user, c);
            count++;
        }
    }
};

// Digits of `value` in `base`, most significant first, into buf; returns
// the count. 32 characters hold any 64-bit value in base 10 or 16.
int to_digits(uint64_t value, unsigned base, bool upper, char *buf)
{
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char rev[32];
    int n = 0;
    // The loop runs at least once, so that 0 gives the digit "0". Digits come out lowest first and
    // are reversed below.
    do {
        rev[n++] = digits[value % base];
        value /= base;
    } while (value);
    for (int i = 0; i < n; i++)
        buf[i] = rev[n - 1 - i];
    return n;
}

// Pads on the left only; text longer than the width is written whole, never cut.
void emit_padded(Emitter &out, const char *text, int len, int width, char pad)
{
    for (int i = len; i < width; i++)
        out.emit(pad);
    for (int i = 0; i < len; i++)
        out.emit(text[i]);
}

void emit_number(Emitter &out, bool negative, uint64_t magnitude, unsigned base, bool upper, int width,
                 bool zero_pad)
{
    char buf[34];
    int len = 0;
    // With space padding the sign belongs to the text, so -42 in a width of 5 becomes "  -42".
    if (negative && !zero_pad)
        buf[len++] = '-';
    len += to_digits(magnitude, base, upper, buf + len);
    if (negative && zero_pad) {
        // The sign goes before the zeros: "-0042".
        out.emit('-');
        // The sign has used one column of the field.
        width--;
    }
    emit_padded(out, buf, len, width, zero_pad ? '0' : ' ');
}

}  // namespace

// An unknown conversion prints nothing and takes no argument. In "%-5d" the '-' is such a
// conversion, and "5d" then comes out as plain text.
void tfp_format(void *user, putcf putc, uint32_t limit, const char *fmt, va_list va)
{
    Emitter out{user, putc, limit, 0};
    while (char ch = *fmt++) {
        if (ch != '%') {
            out.emit(ch);
            continue;
        }
        ch = *fmt++;
        bool zero_pad = false;
        int width = 0;
        bool is_long = false;
        if (ch == '0') {
            zero_pad = true;
            ch = *fmt++;
        }
        while (ch >= '0' && ch <= '9') {
            width = width * 10 + (ch - '0');
            // Capping after each digit keeps the product small, so a long run of digits cannot
            // overflow the int.
            if (width > TFP_MAX_WIDTH)
                width = TFP_MAX_WIDTH;
            ch = *fmt++;
        }
        if (ch == 'l') {
            is_long = true;
            ch = *fmt++;
        }
        switch (ch) {
        // The format ended inside a conversion and fmt is already past the terminator, so another
        // pass would read beyond the string.
        case 0: return;
        case 'd': {
            int64_t v = is_long ? static_cast<int64_t>(va_arg(va, long)) : va_arg(va, int);
            // Negating as unsigned also works for the smallest 64-bit value, whose magnitude does
            // not fit in int64_t.
            uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            emit_number(out, v < 0, mag, 10, false, width, zero_pad);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t v = is_long ? static_cast<uint64_t>(va_arg(va, unsigned long)) : va_arg(va, unsigned);
            emit_number(out, false, v, ch == 'u' ? 10 : 16, ch == 'X', width, zero_pad);
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(va, int));
            emit_padded(out, &c, 1, width, zero_pad ? '0' : ' ');
            break;
        }
        case 's': {
            // A null string prints as empty but is still padded to the width.
            const char *s = va_arg(va, const char *);
            if (!s)
                s = "";
            int len = 0;
            while (s[len])
                len++;
            // Strings are padded with spaces even when the 0 flag is given.
            emit_padded(out, s, len, width, ' ');
            break;
        }
        case '%': out.emit('%'); break;
        default: break;
        }
    }
}

namespace {

struct TfpFileSink {
    FILE *file;
    bool failed;
};

struct BufferSink {
    char *pos;
};

// Rewrites the terminator after each character, so the buffer holds a complete string wherever the
// output stops. The callers terminate it first for the case that nothing is emitted.
void put_buffer(void *user, char c)
{
    BufferSink *sink = static_cast<BufferSink *>(user);
    *sink->pos++ = c;
    *sink->pos = 0;
}

void put_file(void *user, char c)
{
    TfpFileSink *sink = static_cast<TfpFileSink *>(user);
    // One failed character marks the whole call as failed, although the rest is still attempted.
    if (fputc(c, sink->file) == EOF)
        sink->failed = true;
}

void put_nothing(void *, char) {}

}  // namespace

void tfp_sprintf(char *buf, const char *fmt, ...)
{
    BufferSink sink{buf};
    *buf = 0;
    va_list va;
    va_start(va, fmt);
    tfp_format(&sink, put_buffer, TFP_NO_LIMIT, fmt, va);
    va_end(va);
}

void tfp_snprintf(char *buf, uint32_t size, const char *fmt, ...)
{
    if (size == 0)
        return;
    BufferSink sink{buf};
    *buf = 0;
    va_list va;
    va_start(va, fmt);
    tfp_format(&sink, put_buffer, size, fmt, va);
    va_end(va);
}

namespace {

bool format_to_file(FILE *f, const char *fmt, va_list va)
{
    TfpFileSink sink{f, false};
    tfp_format(&sink, put_file, TFP_NO_LIMIT, fmt, va);
    return !sink.failed;
}

}  // namespace

void tfp_fprintf(FILE *f, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    format_to_file(f, fmt, va);
    va_end(va);
}

bool tfp_fprintf_checked(FILE *f, const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    bool ok = format_to_file(f, fmt, va);
    va_end(va);
    return ok;
}

void tfp_printf(const char *fmt, ...)
{
    va_list va;
    va_start(va, fmt);
    // The format is still walked and its arguments are still read; only the characters are thrown
    // away.
    tfp_format(nullptr, put_nothing, TFP_NO_LIMIT, fmt, va);
    va_end(va);
}
