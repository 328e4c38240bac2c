// One protocol callback step on each chip layer, as the benchmarks measure
// it: a packet built from the channels, the rf channel set, the packet
// framed and written through the driver (and recorded by the headless
// backend's radio capture, as in tavrolin-sim).
#pragma once
#include <cstdint>

#include "engine/mixer.h"
#include "protocol/chips/a7105.h"
#include "protocol/chips/cc2500.h"
#include "protocol/chips/cyrf6936.h"
#include "protocol/chips/nrf24l01.h"

namespace chip_steps {

inline uint8_t hop;

// Eight channels as bytes around 128, then a counter and a checksum.
inline void build_packet(uint8_t *p, int len)
{
    for (int i = 0; i < len; i++)
        p[i] = static_cast<uint8_t>(Channels[i % 8] * 127 / 10000 + 128);
    p[len - 2] = hop;
    uint8_t sum = 0;
    for (int i = 0; i < len - 1; i++)
        sum = static_cast<uint8_t>(sum + p[i]);
    p[len - 1] = sum;
    hop = static_cast<uint8_t>((hop + 1) & 0x0F);
}

inline void setup()
{
    for (int i = 0; i < 8; i++)
        Channels[i] = static_cast<int16_t>(i * 2500 - 10000);
    const uint8_t addr[5] = {0xC3, 0x5A, 0x91, 0x2E, 0x77};
    NRF24L01_Initialize();
    XN297_SetTXAddr(addr, 5);
    XN297_Configure(0x0E);
    HS6200_SetTXAddr(addr, 5);
    HS6200_Configure(0x0E);
}

inline void cyrf_step()
{
    uint8_t p[16];
    build_packet(p, 16);
    CYRF_ConfigRFChannel(static_cast<uint8_t>(4 + hop));
    CYRF_WriteDataPacket(p);
}

inline void a7105_step()
{
    uint8_t p[16];
    build_packet(p, 16);
    A7105_Strobe(A7105_STANDBY);
    A7105_WriteData(p, 16, static_cast<uint8_t>(0x14 + 2 * hop));
}

inline void cc2500_step()
{
    uint8_t p[16];
    build_packet(p, 16);
    CC2500_Strobe(CC2500_SIDLE);
    CC2500_WriteReg(0x0A, static_cast<uint8_t>(hop * 5));
    CC2500_WriteData(p, 16);
}

inline void nrf24l01_step()
{
    uint8_t p[16];
    build_packet(p, 16);
    NRF24L01_WriteReg(0x05, static_cast<uint8_t>(hop * 4));
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(p, 16);
}

inline void xn297_step()
{
    uint8_t p[15];
    build_packet(p, 15);
    NRF24L01_WriteReg(0x05, static_cast<uint8_t>(hop * 4));
    NRF24L01_FlushTx();
    XN297_WritePayload(p, 15);
}

inline void xn297_enhanced_step()
{
    uint8_t p[15];
    build_packet(p, 15);
    NRF24L01_WriteReg(0x05, static_cast<uint8_t>(hop * 4));
    NRF24L01_FlushTx();
    XN297_WriteEnhancedPayload(p, 15, 0, 0x9BA7);
}

inline void hs6200_step()
{
    uint8_t p[15];
    build_packet(p, 15);
    NRF24L01_WriteReg(0x05, static_cast<uint8_t>(hop * 4));
    NRF24L01_FlushTx();
    HS6200_WritePayload(p, 15);
}

struct Layer {
    const char *name;
    void (*step)();
};
inline constexpr Layer LAYERS[] = {
    {"cyrf6936", cyrf_step},     {"a7105", a7105_step}, {"cc2500", cc2500_step},
    {"nrf24l01", nrf24l01_step}, {"xn297", xn297_step}, {"xn297_enhanced", xn297_enhanced_step},
    {"hs6200", hs6200_step},
};

}  // namespace chip_steps
