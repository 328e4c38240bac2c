// What both FrSky receivers report about their link: the sensors a user
// sets (FrSky layout ids) and the share of the last 32 packets heard.
#pragma once
#include <cstdint>

struct FrskyLink {
    int32_t rssi = 80, volt1 = 0, lqi = 100, lrssi = -50;
    uint32_t history = UINT32_MAX;  // one bit a packet, 1 when heard

    void heard() { history = history << 1 | 1; }
    void missed() { history <<= 1; }
    // The link quality scaled by the share of packets heard.
    int32_t quality() const { return lqi * __builtin_popcount(history) / 32; }
    // The second-to-last byte of a reply, read back as byte / 2 − 70.
    uint8_t lrssi_byte() const { return static_cast<uint8_t>((lrssi + 70) * 2); }
    // A sensor by its FrSky layout id: 1 RSSI, 2 Volt1, 4 LQI, 5 LRSSI.
    bool set(unsigned id, int32_t value)
    {
        switch (id) {
        case 1: rssi = value; return true;
        case 2: volt1 = value; return true;
        case 4: lqi = value; return true;
        case 5: lrssi = value; return true;
        default: return false;
        }
    }
};
