// The headless backend's radio capture: every chip-select frame on the
// radio SPI, and every packet handed to a chip for transmission together
// with the PPM pulse trains and USB reports.
//
// The firmware side writes into two fixed rings (static storage, nothing
// allocated while recording, so the interrupt may record); when a ring is
// full the oldest entries give way. Each stream is read on its own: a take
// returns what was recorded since the previous take of that stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Module value of bytes exchanged while no chip was selected.
inline constexpr int SIM_NO_MODULE = -1;

struct SimSpiFrame {
    uint32_t ms;                 // virtual ms since boot at chip select
    int module;                  // 0..3, or SIM_NO_MODULE
    std::vector<uint8_t> bytes;  // bytes sent, in order
};

enum SimAirKind : uint8_t { SIM_AIR_PACKET, SIM_AIR_PPM, SIM_AIR_USB };

struct SimAirEntry {
    uint32_t ms;
    SimAirKind kind;
    int module;                    // SIM_AIR_PACKET only
    unsigned channel;              // SIM_AIR_PACKET only: rf channel last set on the chip
    std::vector<uint8_t> bytes;    // payload or USB report
    std::vector<uint16_t> pulses;  // SIM_AIR_PPM: pulse widths in us
};

// Frames / entries since the last take of that stream; `lost` (optional)
// receives how many gave way to newer ones before they were taken.
std::vector<SimSpiFrame> SIM_TakeSpiFrames(uint64_t *lost = nullptr);
std::vector<SimAirEntry> SIM_TakeAirEntries(uint64_t *lost = nullptr);

// The same as the runner prints them, one a line:
//   spi: "<ms> <MODULE> <bytes sent in hex>"
//   air: "<ms> <MODULE> <rf channel> <payload in hex>", "<ms> PPM - <widths>",
//        "<ms> USBHID - <report in hex>"
// preceded by "# N frames lost" / "# N entries lost" when the ring overran.
std::string SIM_TakeSpiText();
std::string SIM_TakeAirText();

// Forgets everything recorded so far (both streams).
void SIM_ClearRadioCapture();

// A test-side radio chip: answers the bytes exchanged on the SPI in place
// of the echo. `select` and `deselect` see the chip-select edges; any of
// the three may be null.
struct SimRadioModel {
    void (*select)(int module);
    uint8_t (*exchange)(int module, uint8_t sent);
    uint8_t (*read3wire)(int module);
    void (*deselect)(int module);
};
// Installs `model` (null: back to the echo exchange).
void SIM_SetRadioModel(const SimRadioModel *model);
