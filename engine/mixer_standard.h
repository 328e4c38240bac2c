// The standard (helicopter) mixer mode: which channels carry which
// function, the check that a model has the standard shape, the rebuild of
// the switch-dependent mixers and the channel order of the protocol.
#pragma once
#include <cstdint>

// Channel fields hold channel indexes 0..25, switch fields source numbers.
struct StdMixerChannels {
    uint8_t aile;
    uint8_t elev;
    uint8_t throttle;
    uint8_t rudd;
    uint8_t pitch;
    uint8_t gear;         // first gyro channel
    uint8_t aux2;         // second gyro channel
    uint8_t actual_aile;  // output channel of cyclic 1
    uint8_t actual_elev;  // output channel of cyclic 2
    uint8_t switches[6];  // indexed by StdSwitch
};
static_assert(sizeof(StdMixerChannels) == 15);

enum StdSwitch {
    SWITCHFUNC_FLYMODE,
    SWITCHFUNC_HOLD,
    SWITCHFUNC_GYROSENSE,
    SWITCHFUNC_DREXP_AIL,
    SWITCHFUNC_DREXP_ELE,
    SWITCHFUNC_DREXP_RUD,
    SWITCHFUNC_LAST
};

extern StdMixerChannels mapped_std_channels;

// "Standard" or "Advanced".
const char *STDMIXER_ModeName(unsigned standard);
// In standard mode: the preset assignments for the protocol, then the
// switches read back from the mixers and the switch mixers rebuilt.
void STDMIXER_Preset();
// Puts throttle and the cyclic outputs on the channels the protocol
// expects and moves throttle safety, templates and timer sources along.
void STDMIXER_SetChannelOrderByProtocol();
// 1 when the model has the mixers the standard pages work on.
int STDMIXER_ValidateTraditionModel();
void STDMIXER_InitSwitches();
void STDMIXER_SaveSwitches();
