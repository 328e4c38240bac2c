// The command handlers of the protocol modules, as the registry table
// (protocol/registry.cpp) points at them: the one declaration of each, which
// a module's own header passes on to its tests.
//
// Each handler is declared weak: a module that is not built leaves its
// handler null, and the framework answers for that protocol from the
// registry table. Adding a module therefore touches no shared file: write
// protocol/<protocol>_<chip>.cpp (name beside each handler below) defining
// the handler with exactly this signature; the build picks up every .cpp.
//
// How to write a module
// ---------------------
// - State: one file-local record in an anonymous namespace, plain data
//   (static_assert std::is_trivially_copyable), zeroed at every init
//   (`st = {};`), holding the packet, ids, hopping table, counters, phase
//   and the local channel count.
// - Init (PROTO_CMD_INIT, and PROTO_CMD_BIND where binding differs): stop the
//   timer (CLOCK_StopTimer), reset and set up the chip through its driver
//   (protocol/chips/), derive the id, open the bind window if binding, then
//   CLOCK_StartTimer(first_delay, callback). The callback builds and sends
//   one packet (or one step) per call and returns the delay to its next
//   call. Delays are timer units: write the protocol's µs figures
//   unchanged (the desktop clock reads one unit as one millisecond). A
//   returned 0 leaves the deadline due, so the callback runs again at the
//   next tick.
// - Bind window: PROTOCOL_SetBindState(ms) when binding starts (the
//   registry's bind window: PROTOCOL_TableBindWindow(id); -1 for a window
//   without end; BIND_UNSPECIFIED means the module derives it from its
//   packet period), PROTOCOL_SetBindState(0) from the callback when the bind
//   sequence is over. The framework never closes it for the module.
//   PROTOCOL_SticksMoved(0) tells a bind phase that the sticks moved.
// - Channels: st.num_channels = PROTOCOL_ChannelsToSend(id) at init (the
//   model's count clamped to the protocol's maximum; the model is not
//   changed). Values come from scale_channel(ch, lo, hi), the one scaling
//   helper (±10000 limited, lo..hi, lo > hi inverts).
// - Telemetry: write Telemetry.value[id] (one aligned word) and then
//   TELEMETRY_SetUpdated(id); GPS fields in Telemetry.gps likewise.
// - The handler: `switch (cmd)` over what is truly the module's own (init,
//   bind, options that restart it, its current id when derived) and
//   `default: return PROTOCOL_DefaultAnswer(PROTOCOL_<ID>, cmd);` which gives
//   the registry's answer for every query and the shared deinit/reset (stop
//   the timer, reset the chip, 1 or -1) where the table says the module has
//   them. Handlers shared by several ids pass Model.protocol.
// - Interrupt context: the callback and everything it calls (chip drivers,
//   scale_channel, PROTOCOL_SetBindState, PROTOCOL_SticksMoved, telemetry
//   writes, SOUND_* requests) must not allocate, lock, print or touch files.
//   The handler runs in the main loop and stops the timer before it touches
//   the chip.
// - Tests: tests/protocol/module_handlers_test.cpp runs every linked
//   handler against the table's answers (queries before init, deinit and
//   reset) and holds a small module in this shape (example::EXAMPLE_Cmds).
//   A module's own tests can use tests/protocol/protocol_fixture.h (virtual
//   clock, zeroed model, every chip fitted) and derive expected bytes from
//   the protocol's formulas, never from the module's output.
#pragma once
#include <cstdint>

#include "protocol/protocol.h"

// ---------------------------------------------------------------------------
// What the framework offers the modules

// The framework's answer of protocol `id` to `cmd`, what a module's handler
// returns for every command it does not handle itself: the registry table's
// answer to the queries, and for deinit and reset, where the table says the
// module handles them, the shared stop: CLOCK_StopTimer, then the chip's
// reset (1 when it answered, -1 when not). 0 for everything else.
intptr_t PROTOCOL_DefaultAnswer(unsigned id, ProtoCmds cmd);
// The model's protocol option in `slot` (0 for a slot out of range).
int PROTOCOL_Option(int slot);
// Channels protocol `id` sends: the model's num_channels, at most the
// protocol's maximum (the table's channel count for the current options).
// Modules keep the result in their own state; the model is not changed.
unsigned PROTOCOL_ChannelsToSend(unsigned id);
// Channels[ch] (0 past the outputs), not limited, times `scale` / 10000 with
// a 64-bit product, truncated towards zero, plus `center`: the pulse widths
// and words of the modules that send values beyond ±100 %. Interrupt-safe.
int32_t PROTOCOL_ScaleChannelWide(unsigned ch, int32_t scale, int32_t center);
// Channels[ch] limited to ±10000, mapped linearly onto lo..hi (lo above hi
// inverts); a channel index past the outputs reads as centre.
// Interrupt-safe.
int32_t scale_channel(unsigned ch, int32_t lo, int32_t hi);
// With `init`, samples aileron and elevator and returns 0; otherwise 1 when
// both together moved more than 15 % of full travel since. Interrupt-safe.
int PROTOCOL_SticksMoved(int init);

// ---------------------------------------------------------------------------
// The handlers

// clang-format off
[[gnu::weak]] intptr_t DOVE_Cmds(ProtoCmds cmd);       // dove_cyrf6936.cpp
[[gnu::weak]] intptr_t WK2x01_Cmds(ProtoCmds cmd);     // wk2x01_cyrf6936.cpp: WK2801, WK2601, WK2401
[[gnu::weak]] intptr_t DSM2_Cmds(ProtoCmds cmd);       // dsm2_cyrf6936.cpp: DSM2, DSMX
[[gnu::weak]] intptr_t J6PRO_Cmds(ProtoCmds cmd);      // j6pro_cyrf6936.cpp
[[gnu::weak]] intptr_t WFLY_Cmds(ProtoCmds cmd);       // wfly_cyrf6936.cpp
[[gnu::weak]] intptr_t FLYSKY_Cmds(ProtoCmds cmd);     // flysky_a7105.cpp
[[gnu::weak]] intptr_t AFHDS2A_Cmds(ProtoCmds cmd);    // flysky_afhds2a_a7105.cpp
[[gnu::weak]] intptr_t HUBSAN_Cmds(ProtoCmds cmd);     // hubsan_a7105.cpp
[[gnu::weak]] intptr_t JOYSWAY_Cmds(ProtoCmds cmd);    // joysway_a7105.cpp
[[gnu::weak]] intptr_t BUGS3_Cmds(ProtoCmds cmd);      // bugs3_a7105.cpp
[[gnu::weak]] intptr_t FRSKY2WAY_Cmds(ProtoCmds cmd);  // frsky2way_cc2500.cpp
[[gnu::weak]] intptr_t FRSKY1WAY_Cmds(ProtoCmds cmd);  // frsky1way_cc2500.cpp
[[gnu::weak]] intptr_t FRSKYX_Cmds(ProtoCmds cmd);     // frskyx_cc2500.cpp
[[gnu::weak]] intptr_t SKYARTEC_Cmds(ProtoCmds cmd);   // skyartec_cc2500.cpp
[[gnu::weak]] intptr_t SFHSS_Cmds(ProtoCmds cmd);      // sfhss_cc2500.cpp
[[gnu::weak]] intptr_t Corona_Cmds(ProtoCmds cmd);     // corona_cc2500.cpp
[[gnu::weak]] intptr_t Hitec_Cmds(ProtoCmds cmd);      // hitec_cc2500.cpp
[[gnu::weak]] intptr_t E010_Cmds(ProtoCmds cmd);       // e010_cc2500.cpp
[[gnu::weak]] intptr_t V202_Cmds(ProtoCmds cmd);       // v202_nrf24l01.cpp
[[gnu::weak]] intptr_t SLT_Cmds(ProtoCmds cmd);        // slt_nrf24l01.cpp
[[gnu::weak]] intptr_t HiSky_Cmds(ProtoCmds cmd);      // hisky_nrf24l01.cpp
[[gnu::weak]] intptr_t YD717_Cmds(ProtoCmds cmd);      // yd717_nrf24l01.cpp
[[gnu::weak]] intptr_t SYMAX_Cmds(ProtoCmds cmd);      // symax_nrf24l01.cpp
[[gnu::weak]] intptr_t CFlie_Cmds(ProtoCmds cmd);      // cflie_nrf24l01.cpp
[[gnu::weak]] intptr_t H377_Cmds(ProtoCmds cmd);       // h377_nrf24l01.cpp
[[gnu::weak]] intptr_t HM830_Cmds(ProtoCmds cmd);      // hm830_nrf24l01.cpp
[[gnu::weak]] intptr_t KN_Cmds(ProtoCmds cmd);         // kn_nrf24l01.cpp
[[gnu::weak]] intptr_t ESKY150_Cmds(ProtoCmds cmd);    // esky150_nrf24l01.cpp
[[gnu::weak]] intptr_t ESKY_Cmds(ProtoCmds cmd);       // esky_nrf24l01.cpp
[[gnu::weak]] intptr_t BlueFly_Cmds(ProtoCmds cmd);    // bluefly_nrf24l01.cpp
[[gnu::weak]] intptr_t CX10_Cmds(ProtoCmds cmd);       // cx10_nrf24l01.cpp
[[gnu::weak]] intptr_t CG023_Cmds(ProtoCmds cmd);      // cg023_nrf24l01.cpp
[[gnu::weak]] intptr_t HonTai_Cmds(ProtoCmds cmd);     // hontai_nrf24l01.cpp
[[gnu::weak]] intptr_t FY326_Cmds(ProtoCmds cmd);      // fy326_nrf24l01.cpp
[[gnu::weak]] intptr_t Bayang_Cmds(ProtoCmds cmd);     // bayang_nrf24l01.cpp
[[gnu::weak]] intptr_t H8_3D_Cmds(ProtoCmds cmd);      // h8_3d_nrf24l01.cpp
[[gnu::weak]] intptr_t MJXq_Cmds(ProtoCmds cmd);       // mjxq_nrf24l01.cpp
[[gnu::weak]] intptr_t MT99XX_Cmds(ProtoCmds cmd);     // mt99xx_nrf24l01.cpp
[[gnu::weak]] intptr_t ASSAN_Cmds(ProtoCmds cmd);      // assan_nrf24l01.cpp
[[gnu::weak]] intptr_t FQ777_Cmds(ProtoCmds cmd);      // fq777_nrf24l01.cpp
[[gnu::weak]] intptr_t INAV_Cmds(ProtoCmds cmd);       // inav_nrf24l01.cpp
[[gnu::weak]] intptr_t Q303_Cmds(ProtoCmds cmd);       // q303_nrf24l01.cpp
[[gnu::weak]] intptr_t GW008_Cmds(ProtoCmds cmd);      // gw008_nrf24l01.cpp
[[gnu::weak]] intptr_t DM002_Cmds(ProtoCmds cmd);      // dm002_nrf24l01.cpp
[[gnu::weak]] intptr_t BUGS3MINI_Cmds(ProtoCmds cmd);  // bugs3mini_nrf24l01.cpp
[[gnu::weak]] intptr_t E012_Cmds(ProtoCmds cmd);       // e012_nrf24l01.cpp
[[gnu::weak]] intptr_t E015_Cmds(ProtoCmds cmd);       // e015_nrf24l01.cpp
[[gnu::weak]] intptr_t NCC1701_Cmds(ProtoCmds cmd);    // ncc1701_nrf24l01.cpp
[[gnu::weak]] intptr_t V911S_Cmds(ProtoCmds cmd);      // v911s_nrf24l01.cpp
[[gnu::weak]] intptr_t GD00X_Cmds(ProtoCmds cmd);      // gd00x_nrf24l01.cpp
[[gnu::weak]] intptr_t LOLI_Cmds(ProtoCmds cmd);       // loli_nrf24l01.cpp
[[gnu::weak]] intptr_t E016H_Cmds(ProtoCmds cmd);      // e016h_nrf24l01.cpp
[[gnu::weak]] intptr_t V761_Cmds(ProtoCmds cmd);       // v761_nrf24l01.cpp
[[gnu::weak]] intptr_t PPMOUT_Cmds(ProtoCmds cmd);     // ppmout.cpp
[[gnu::weak]] intptr_t USBHID_Cmds(ProtoCmds cmd);     // usbhid.cpp
// clang-format on
