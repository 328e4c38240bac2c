/*
 * Renumbers the model's references to its first five channels when the protocol's channel order
 * changes. The old and new orders are matched into a position map, which is then applied to mixer
 * destinations, per-channel tables, trim and timer sources, and layout elements. All of them must
 * use the same map, or settings would part from their channel.
 */
#include "engine/remap_channels.h"

#include <cstring>

#include "config/layout.h"
#include "config/model.h"
#include "engine/inputs.h"
#include "engine/mixer.h"
#include "platform/host.h"
#include "protocol/protocol.h"

namespace {

constexpr unsigned NUM_MAPPED = 5;

// A plain (not inverted) source of channels 1..5 moves with its channel.
uint8_t remap_source(uint8_t src, const unsigned *map)
{
    if (src >= SRC_FIRST_CHANNEL && src < SRC_FIRST_CHANNEL + NUM_MAPPED)
        return static_cast<uint8_t>(SRC_FIRST_CHANNEL + map[src - SRC_FIRST_CHANNEL]);
    return src;
}

template <typename T>
void move_channels(T *values, const unsigned *map)
{
    T old[NUM_MAPPED];
    // The copy is needed because writing in place would overwrite entries not yet moved.
    memcpy(old, values, sizeof old);
    for (unsigned j = 0; j < NUM_MAPPED; j++)
        values[map[j]] = old[j];
}

void remap_layout(const unsigned *map)
{
    for (elem &e : Model.elements) {
        if (!ELEM_USED(e))
            break;
        unsigned src = ELEM_SRC(e);
        switch (ELEM_TYPE(e)) {
        case ELEM_TOGGLE: ELEM_SET_SRC(e, remap_source(static_cast<uint8_t>(src), map)); break;
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX:
            if (src >= BOX_FIRST_CHANNEL && src < BOX_FIRST_CHANNEL + NUM_MAPPED)
                ELEM_SET_SRC(e, BOX_FIRST_CHANNEL + map[src - BOX_FIRST_CHANNEL]);
            break;
        // Bars number channels from 1, so with map[0] = 2 a bar on source 1 goes to 3.
        case ELEM_BAR:
            if (src >= 1 && src <= NUM_MAPPED)
                ELEM_SET_SRC(e, 1 + map[src - 1]);
            break;
        default: break;
        }
    }
}

}  // namespace

void RemapChannelsForProtocol(const uint8_t *old_order)
{
    const uint8_t *new_order = PROTOCOL_ChannelOrder();
    if (!old_order || !new_order || memcmp(old_order, new_order, NUM_MAPPED) == 0)
        return;
    // map[j]: the new position of the channel at old position j.
    unsigned map[NUM_MAPPED];
    for (unsigned j = 0; j < NUM_MAPPED; j++) {
        // A source absent from the new order keeps its position. Otherwise, if old_order[0] equals
        // new_order[2], map[0] becomes 2 and channel 1's settings move to channel 3.
        map[j] = j;
        for (unsigned k = 0; k < NUM_MAPPED; k++) {
            if (new_order[k] == old_order[j]) {
                map[j] = k;
                break;
            }
        }
    }
    // Interrupts stay masked until the last table is moved, so no interrupt handler sees a
    // half-renumbered model.
    HOST_MaskInterrupt();
    for (Mixer &m : Model.mixers) {
        if (!m.src)
            break;
        if (m.dest < NUM_MAPPED)
            m.dest = static_cast<uint8_t>(map[m.dest]);
    }
    move_channels(Model.templates, map);
    move_channels(Model.limits, map);
    // This table is indexed by source number, so its channel entries start at SRC_FIRST_CHANNEL.
    move_channels(Model.safety + SRC_FIRST_CHANNEL, map);
    for (Trim &t : Model.trims) {
        t.src = remap_source(t.src, map);
        t.sw = remap_source(t.sw, map);
    }
    for (Timer &t : Model.timer) {
        t.src = remap_source(t.src, map);
        t.resetsrc = remap_source(t.resetsrc, map);
    }
    remap_layout(map);
    MIXER_SetMixers(nullptr, 0);
    HOST_UnmaskInterrupt();
}
