// Which chip has a model, which protocol a receiver and in how many kinds.
#include <iterator>

#include "platform/air/chip_models.h"
#include "platform/air/receivers.h"
#include "platform/clock.h"
#include "protocol/family.h"
#include "protocol/protocol.h"

const AirChipOps *const AIR_CHIP_MODELS[MODULE_NONE] = {
    &AIR_CYRF6936_MODEL,  // MODULE_CYRF6936
    &AIR_A7105_MODEL,     // MODULE_A7105
    &AIR_CC2500_MODEL,    // MODULE_CC2500
    &AIR_NRF24L01_MODEL,  // MODULE_NRF24L01
    nullptr,              // the multi-module switch
};
static_assert(MODULE_CYRF6936 == 0 && MODULE_MULTIMOD == 4 && MODULE_NONE == 5);

namespace {
const AirReceiverOps *const receivers[] = {
    &AIR_DOVE_RECEIVER,   &AIR_DSM_RECEIVER,     &AIR_J6PRO_RECEIVER,  &AIR_FRSKY2WAY_RECEIVER,
    &AIR_FRSKYX_RECEIVER, &AIR_AFHDS2A_RECEIVER, &AIR_HUBSAN_RECEIVER, &AIR_BAYANG_RECEIVER,
    &AIR_INAV_RECEIVER,   &AIR_YD717_RECEIVER};
}  // namespace

const AirReceiverOps *AIR_FindReceiver(unsigned protocol)
{
    for (const AirReceiverOps *r : receivers) {
        if (protocol >= r->protocol_first && protocol <= r->protocol_last)
            return r;
    }
    // The family's ids are spread over the registry.
    return FAMILY_Has(protocol) ? &AIR_FAMILY_RECEIVER : nullptr;
}

namespace {
// The receivers that come in more than one kind.
struct ReceiverKinds {
    const AirReceiverOps *ops;
    unsigned kinds;
};
constexpr ReceiverKinds kinds_of[] = {{&AIR_HUBSAN_RECEIVER, AIR_HUBSAN_KINDS}};
}  // namespace

unsigned AIR_ReceiverKinds(unsigned protocol)
{
    const AirReceiverOps *ops = AIR_FindReceiver(protocol);
    if (!ops)
        return 0;
    for (const ReceiverKinds &k : kinds_of) {
        if (k.ops == ops)
            return k.kinds;
    }
    return 1;
}

uint32_t AIR_Now()
{
    return CLOCK_getms();
}
