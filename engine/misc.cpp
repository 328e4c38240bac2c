/*
 * Holds small helpers: checksum and random-number steps, text decoding, copying and number
 * parsing, a file test and blocking waits. The waits run a loop of their own in place of the main
 * loop, so they poll the power key themselves and all leave through one shutdown helper. The
 * generator's seed and the text buffer are shared state: a new copy into the buffer overwrites the
 * text left there before.
 */
#include "engine/misc.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "engine/buttons.h"
#include "engine/power_off.h"
#include "platform/clock.h"
#include "platform/emu.h"
#include "platform/files.h"
#include "platform/stubs.h"

namespace {

constexpr uint32_t CRC_POLY = 0xEDB88320u;
constexpr size_t TEMPSTRING_COPY_SIZE = 400;

struct CrcTable {
    uint32_t v[256];
    constexpr CrcTable() : v{}
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            // Eight shift steps work off one byte, lowest bit first, so Crc needs a single lookup
            // per byte.
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? CRC_POLY ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
};
constexpr CrcTable crc_table;

// UTF-8 lead bytes: (lead & mask) == match starts a sequence with `extra`
// continuation bytes; the lead contributes its bits outside the mask.
struct Utf8Lead {
    uint8_t mask;
    uint8_t match;
    uint8_t extra;
};
constexpr Utf8Lead utf8_leads[] = {
    {0x80, 0x00, 0}, {0xE0, 0xC0, 1}, {0xF0, 0xE0, 2}, {0xF8, 0xF0, 3}, {0xFC, 0xF8, 4}, {0xFE, 0xFC, 5},
};

uint32_t rand_seed = RAND_SEED_START;

// The power key during a wait: save what the main loop's power-off saves
// (nothing is loaded yet in the start-up USB mode, and nothing after a
// critical battery, which has saved already), then power off.
[[noreturn]] void power_off_from_wait()
{
    PWR_Shutdown(MAIN_SaveForPowerOff());
}

// Sleeps between polls (waking for window events), so the wait costs no
// processor time.
void wait_press_release(bool pressed)
{
    for (;;) {
        // EventLoop, which otherwise resets the watchdog, does not run during this wait.
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch())
            power_off_from_wait();
        if (((ScanButtons() & BUTTON_Mask(BUT_ENTER)) != 0) == pressed)
            return;
        PWR_Sleep();
    }
}

}  // namespace

uint32_t Crc(const void *data, size_t length)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++)
        crc = crc_table.v[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    // With the all-ones start value, this inversion makes the result for empty input 0.
    return ~crc;
}

uint32_t update_lfsr(uint32_t state, uint8_t byte)
{
    for (int bit = 0; bit < 8; bit++) {
        uint32_t feedback = (state & 1) ? LFSR_FEEDBACK : 0;
        // A data bit of 0 gives the mask 0xFFFFFFFF, a 1 gives 0x7FFFFFFF. The state is thus
        // inverted at each step, and even a zero byte moves an all-zero state on.
        uint32_t mask = ~(static_cast<uint32_t>((byte >> bit) & 1) << LFSR_INTAP);
        state = (state >> 1) ^ mask ^ feedback;
    }
    return state;
}

uint32_t rand32_r(uint32_t *state, uint8_t byte)
{
    uint32_t *s = state ? state : &rand_seed;
    *s = update_lfsr(*s, byte);
    return *s;
}

uint32_t rand32()
{
    return rand32_r(nullptr, 0);
}

const char *utf8_to_u32(const char *text, uint32_t *code)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    for (const Utf8Lead &lead : utf8_leads) {
        if ((p[0] & lead.mask) != lead.match)
            continue;
        // For the bytes C3 A9 the second row matches: the lead leaves 3, and 3 << 6 | 0x29 gives
        // 0xE9. An empty string matches the first row and yields code 0 with a position past the
        // terminator, so a loop over text must test for the end before calling.
        uint32_t value = p[0] & static_cast<uint8_t>(~lead.mask);
        for (int i = 1; i <= lead.extra; i++) {
            // Continuation bytes are not checked, but the string's end is.
            if (!p[i])
                return nullptr;
            value = (value << 6) | (p[i] & 0x3F);
        }
        *code = value;
        return text + 1 + lead.extra;
    }
    return nullptr;
}

size_t strlcpy(char *dst, const char *src, size_t size) noexcept
{
    size_t len = 0;
    while (src[len])
        len++;
    // A size of 0 writes nothing, not even the terminator. The full source length is returned
    // either way, so a result of size or more means the text was cut.
    if (size) {
        size_t n = len < size - 1 ? len : size - 1;
        for (size_t i = 0; i < n; i++)
            dst[i] = src[i];
        dst[n] = 0;
    }
    return len;
}

char tempstring[416];

char *tempstring_cpy(const char *src)
{
    strlcpy(tempstring, src, TEMPSTRING_COPY_SIZE);
    return tempstring;
}

int exact_atoi(const char *text)
{
    // The character tests need unsigned values, as a negative char other than EOF is undefined for
    // them.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (isspace(*p))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    if (!isdigit(*p))
        return 0;
    int64_t value = 0;
    for (; isdigit(*p); p++) {
        value = value * 10 + (*p - '0');
        // One more than INT_MAX may pass here so that "-2147483648" parses; without the minus sign
        // the last line turns it into 0. Stopping here also keeps long digit strings from
        // overflowing the 64-bit value.
        if (value > static_cast<int64_t>(INT_MAX) + 1)
            return 0;
    }
    if (*p)
        return 0;
    if (negative)
        value = -value;
    return value > INT_MAX ? 0 : static_cast<int>(value);
}

int fexists(const char *path)
{
    FILE *f = FS_OpenRegularFile(path);
    if (!f)
        return 0;
    fclose(f);
    return 1;
}

void wait_press()
{
    wait_press_release(true);
}

void wait_release()
{
    wait_press_release(false);
}

void Delay(uint32_t count)
{
    // Volatile keeps the compiler from removing the empty loop.
    volatile uint32_t n = count;
    while (n)
        n = n - 1;
}

void USB_Connect()
{
    USB_Enable(1, 1);
    while (!PWR_CheckPowerSwitch())
        PWR_Sleep();
    power_off_from_wait();
}
