// Moving a model's first five channels from one protocol channel order to
// another.
#pragma once
#include <cstdint>

// `old_order`: the five input sources that fed channels 1..5 so far; the new
// order is the current protocol's. Nothing happens when either is missing
// or both are the same.
void RemapChannelsForProtocol(const uint8_t *old_order);
