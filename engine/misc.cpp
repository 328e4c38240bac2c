#include "engine/misc.h"

#include "platform/clock.h"
#include "platform/emu.h"
#include "platform/stubs.h"

namespace {

constexpr uint32_t CRC_POLY = 0xEDB88320u;

struct CrcTable {
    uint32_t v[256];
    constexpr CrcTable() : v{}
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? CRC_POLY ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
};
constexpr CrcTable crc_table;

uint32_t rand_seed = 0xB2C54A2Fu;

}  // namespace

uint32_t Crc(const void *data, size_t length)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++)
        crc = crc_table.v[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint32_t update_lfsr(uint32_t state, uint8_t byte)
{
    for (int bit = 0; bit < 8; bit++) {
        uint32_t feedback = (state & 1) ? LFSR_FEEDBACK : 0;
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

size_t strlcpy(char *dst, const char *src, size_t size)
{
    size_t len = 0;
    while (src[len])
        len++;
    if (size) {
        size_t n = len < size - 1 ? len : size - 1;
        for (size_t i = 0; i < n; i++)
            dst[i] = src[i];
        dst[n] = 0;
    }
    return len;
}

void USB_Connect()
{
    USB_Enable(1, 1);
    while (!PWR_CheckPowerSwitch())
        PWR_Sleep();
    PWR_Shutdown();
}
