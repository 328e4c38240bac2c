// The virtual receivers, one per protocol family with a receive path.
#pragma once
#include "platform/air/air.h"

// A decoded slot that carries no value (keeps the servo where it is).
constexpr int32_t AIR_NO_VALUE = INT32_MIN;

extern const AirReceiverOps AIR_DSM_RECEIVER;
extern const AirReceiverOps AIR_DOVE_RECEIVER;
extern const AirReceiverOps AIR_J6PRO_RECEIVER;
extern const AirReceiverOps AIR_FRSKY2WAY_RECEIVER;
extern const AirReceiverOps AIR_FRSKYX_RECEIVER;
extern const AirReceiverOps AIR_AFHDS2A_RECEIVER;
extern const AirReceiverOps AIR_HUBSAN_RECEIVER;
// Hubsan4's receivers: the kind answering on bind chip id 0x55201041 and
// the one answering on 0xAA201041.
constexpr unsigned AIR_HUBSAN_KINDS = 2;
extern const AirReceiverOps AIR_BAYANG_RECEIVER;
extern const AirReceiverOps AIR_INAV_RECEIVER;
extern const AirReceiverOps AIR_YD717_RECEIVER;
// Serves every id of the protocol family (FAMILY_Has), not a range.
extern const AirReceiverOps AIR_FAMILY_RECEIVER;

// The receiver serving `protocol`, or null.
const AirReceiverOps *AIR_FindReceiver(unsigned protocol);
