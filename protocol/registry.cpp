/*
 * Keeps one constexpr row per protocol and answers questions about a protocol from its row
 * combined with the options in the global Model. Rows refer to option tables, flat arrays of texts
 * that read_option decodes into lists or numeric ranges, and to OptionTest conditions that
 * PROTOCOL_OptionHolds compares with Model.proto_opts. The table is checked during compilation,
 * which is what lets the lookups use an id directly as an index. Model is shared state: asking for
 * PROTO_CMD_GET_OPTIONS may write default values into it, so that query can change later answers,
 * such as the PPM channel count.
 */
#include "protocol/registry.h"

#include "config/model.h"
#include "protocol/modules.h"
#include "telemetry/telemetry.h"

namespace {

// clang-format off
// Option tables. A range's third text is its step; above 65535 its low 16
// bits are the small step and its high 16 bits the large step.
constexpr const char *dove_opts[] = {"Telemetry", "On", "X350", "Off", nullptr, nullptr};
// An option is its name, its values and a nullptr; one more nullptr ends the table. The option's
// position is its slot in Model.proto_opts, and for a list the stored number is the value's
// position, so "6+1" is 2 in slot 0. Reordering or inserting entries changes what stored numbers
// mean and must be matched in the conditions of the protocol rows. "COL Limit" has two numeric
// texts and no third, which makes it a range with step 1.
constexpr const char *wk2601_opts[] = {
    "Chan mode", "5+1", "Heli", "6+1", nullptr,
    "COL Inv", "Normal", "Inverted", nullptr,
    "COL Limit", "-100", "100", nullptr,
    nullptr};
// Shared by the DSM2 and DSMX rows. Both report telemetry when slot 0 holds 1, so "On" has to stay
// second in the first option.
constexpr const char *dsm_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    "OrangeRx", "No", "Yes", nullptr,
    "HighSpeed", "Off", "On", nullptr,
    "F.Log filter", "Off", "On", nullptr,
    nullptr};
// Value 4 of slot 0, "CX20", selects the 9960 ms bind window in the Flysky row; the other values
// get 3775 ms. The step text 655361 is 10 * 65536 + 1, so "Freq Tune" moves by 1 or by 10.
constexpr const char *flysky_opts[] = {
    "WLToys ext.", "Off", "V9x9", "V6x6", "V912", "CX20", nullptr,
    "Freq Tune", "-300", "300", "655361", nullptr,
    nullptr};
// "Servo Hz" is a range from 50 to 400 whose small and large steps are both 5. The row's repair
// uses the same bounds and sets slot 1 to 50 when it lies outside them, so the limits here and
// there have to change together. The two RX ID ranges span the whole of an int16_t.
constexpr const char *afhds2a_opts[] = {
    "Outputs", "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", nullptr,
    "Servo Hz", "50", "400", "5", nullptr,
    "LQI output", "None", "Ch5", "Ch6", "Ch7", "Ch8", "Ch9", "Ch10", "Ch11", "Ch12", "Ch13", "Ch14", nullptr,
    "Freq Tune", "-300", "300", "655361", nullptr,
    "RX ID", "-32768", "32767", nullptr,
    "RX ID2", "-32768", "32767", nullptr,
    nullptr};
// Three conditions and repairs of the Hubsan4 row depend on this order: "H107" as value 0 of slot
// 0 turns autobind on, a zero in slot 1 is replaced by 5885, and "On" as value 0 of slot 2 enables
// telemetry.
constexpr const char *hubsan4_opts[] = {
    "Format", "H107", "H301", "H501", nullptr,
    "vTX MHz", "5645", "5945", "5", nullptr,
    "Telemetry", "On", "Off", nullptr,
    "Freq Tune", "-300", "300", "655361", nullptr,
    nullptr};
constexpr const char *freq_tune_opts[] = {"Freq Tune", "-300", "300", "655361", nullptr, nullptr};
// "On" comes first here, unlike in dsm_opts, so a model whose options are all zero has telemetry
// enabled. The Frsky row tests slot 0 for 0 accordingly.
constexpr const char *frsky_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    "Freq-Coarse", "-127", "127", nullptr,
    "AD2GAIN", "1", "255", nullptr,
    "RSSIChan", "None", "LastChan", nullptr,
    nullptr};
constexpr const char *freq_fine_coarse_opts[] = {
    "Freq-Fine", "-127", "127", nullptr,
    "Freq-Coarse", "-127", "127", nullptr,
    nullptr};
// "Failsafe" has three texts, as a range with a step has, but none of them is a number, so it is
// read as a list. "AD2GAIN" accepts 0 as part of its range, yet the row's repair treats a stored 0
// as unset and writes 100.
constexpr const char *frskyx_opts[] = {
    "Failsafe", "Hold", "NoPulse", "RX", nullptr,
    "AD2GAIN", "0", "2000", "655361", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    "Format", "FCC", "EU", nullptr,
    "RSSIChan", "None", "LastChan", nullptr,
    nullptr};
// "V2", value 1, doubles the bind window of the Corona row from 5000 to 10000 ms.
constexpr const char *corona_opts[] = {
    "Format", "V1", "V2", "FDV3", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    nullptr};
constexpr const char *hitec_opts[] = {
    "Format", "OPTIMA", "MINIMA", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    nullptr};
constexpr const char *e010_opts[] = {
    "Format", "E010", "Phoenix", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    nullptr};
constexpr const char *v202_opts[] = {
    "Format", "V202", "JXD-506", nullptr,
    "Re-bind", "No", "Yes", nullptr,
    "250kbps", "No", "Yes", nullptr,
    nullptr};
constexpr const char *slt_opts[] = {"Format", "V1", "V2", "Q100", "Q200", "MR100", nullptr, nullptr};
constexpr const char *hisky_opts[] = {"Format", "Default", "HK310 3Ch", nullptr, nullptr};
constexpr const char *yd717_opts[] = {
    "Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", nullptr,
    "USE A.ACK", "Yes", "No", nullptr,
    nullptr};
constexpr const char *symax_opts[] = {"SymaX5C", "Off", "On", nullptr, nullptr};
// Telemetry is on for any value of slot 0 other than 0, so a further mode added after "CRTPLOG"
// would count as on too. "CPPM" in slot 1 raises the channel limit from 5 to 12.
constexpr const char *cflie_opts[] = {
    "Telemetry", "Off", "ACKPKT", "CRTPLOG", nullptr,
    "CRTP Mode", "RPYT", "CPPM", nullptr,
    nullptr};
constexpr const char *kn_opts[] = {
    "Re-bind", "No", "Yes", nullptr,
    "1Mbps", "No", "Yes", nullptr,
    "Format", "WLToys", "Feilun", nullptr,
    "DynTrim", "Off", "On", nullptr,
    nullptr};
constexpr const char *esky150_opts[] = {"Re-bind", "No", "Yes", nullptr, nullptr};
// "Blue-A", value 1, makes the bind window endless; the other formats use 5 ms.
constexpr const char *cx10_opts[] = {
    "Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242", nullptr,
    nullptr};
constexpr const char *cg023_opts[] = {
    "Format", "CG023", "YD-829", nullptr,
    "Dyn Trims", "Off", "On", nullptr,
    nullptr};
constexpr const char *hontai_opts[] = {"Format", "Hontai", "JJRCX1", "FQ777-951", nullptr, nullptr};
constexpr const char *fy326_opts[] = {
    "Format", "FY326", "FY319", nullptr,
    "Expert", "On", "Off", nullptr,
    nullptr};
constexpr const char *bayang_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    "Format", "regular", "X16-AH", "IRDRONE", "DHD D4", "H8S 3D", nullptr,
    "Analog Aux", "Off", "On", nullptr,
    nullptr};
constexpr const char *h8_3d_opts[] = {"Format", "H8 3D", "H20H", "H20 Mini", "H30 Mini", nullptr, nullptr};
constexpr const char *mjxq_opts[] = {
    "Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", "Phoenix", nullptr,
    nullptr};
// The row names values 2 and 4, "YZ i6S" and "FY805", in its bind cases. A format inserted before
// them would silently move those windows to other formats, because the compile-time check tests
// that a value exists, not which text it has.
constexpr const char *mt99xx_opts[] = {
    "Format", "MT9916", "H7", "YZ i6S", "LS114", "FY805", nullptr,
    nullptr};
constexpr const char *fq777_opts[] = {"Format", "124 SSV", nullptr, nullptr};
constexpr const char *inav_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "RxTx Addr1", "-32768", "32767", nullptr,
    "RxTx Addr2", "-32768", "32767", nullptr,
    nullptr};
// "Q303", value 0, gives a window of 1500 / 250 = 6 ms; the other formats get 3000 / 250 = 12 ms.
constexpr const char *q303_opts[] = {"Format", "Q303", "CX35", "CX10D", "CX10WD", nullptr, nullptr};
constexpr const char *bugs3mini_opts[] = {
    "Format", "Bugs3 Mini", "Bugs 3H", nullptr,
    "RX Id", "-32768", "32767", nullptr,
    nullptr};
constexpr const char *loli_opts[] = {
    "Chan 1", "Servo", "SW", "PWM", "PPM", nullptr,
    "Chan 2", "Servo", "SW", "PWM", nullptr,
    "Chan 3", "Servo", "SW", nullptr,
    "Chan 4", "Servo", "SW", nullptr,
    "Chan 5", "Servo", "SW", "SBUS", nullptr,
    "Chan 6", "Servo", "SW", nullptr,
    "Chan 7", "Servo", "SW", "PWM", nullptr,
    "Chan 8", "Servo", "SW", nullptr,
    nullptr};
// Pulse widths and frame size in microseconds, steps 10/50 and 100/500.
constexpr const char *ppm_opts[] = {
    "Center PW", "1000", "1800", "3276810", nullptr,
    "Delta PW", "100", "700", "3276810", nullptr,
    "Notch PW", "100", "500", "3276810", nullptr,
    "Frame Size", "10000", "30000", "32768100", nullptr,
    nullptr};
// clang-format on

// Shorthands for the table below.
constexpr OptionTest opt_is(int slot, int value)
{
    // The casts are needed because a braced initializer rejects narrowing from int parameters,
    // even inside a constexpr function.
    return {int8_t(slot), int16_t(value), true};
}
constexpr OptionTest opt_not(int slot, int value)
{
    // With equal set to false the condition holds for every value but the given one. For DOVE,
    // opt_not(0, 2) is true for "On" and "X350" and false for "Off".
    return {int8_t(slot), int16_t(value), false};
}
}  // namespace

// Compares the raw stored value, without clamping it to the option's range as PROTOCOL_OptionValue
// does. A stored number beyond the end of a list therefore fails an equality test and passes an
// opt_not test.
bool PROTOCOL_OptionHolds(const OptionTest &t)
{
    // A negative slot marks a condition that is not in use. It yields false whatever t.equal says,
    // so callers fall back to their ordinary answer, and the array is not indexed out of bounds.
    if (t.slot < 0 || t.slot >= NUM_PROTO_OPTS)
        return false;
    // Comparing the result with t.equal inverts it for opt_not: a stored 0 tested against 2 gives
    // false == false, which is true.
    return (Model.proto_opts[t.slot] == t.value) == t.equal;
}

// Protocols with chips come first, grouped by chip in module order, so that
// each chip owns one range of ids (checked after the table). Fields left out
// take the defaults of ProtocolEntry: no chip, no options, no telemetry, no
// autobind, no bind window, the model's fixed id as current id.
// clang-format off
constexpr ProtocolEntry ProtocolTable[] = {
    {.id = PROTOCOL_NONE, .name = "None", .handles_reset = false},
    {.id = PROTOCOL_DOVE, .name = "DOVE", .module = MODULE_CYRF6936, .channel_map = EATRG,
     .cmds = DOVE_Cmds,
     .max_channels = 12, .default_channels = 8, .autobind = AUTOBIND_WITHOUT_FIXED_ID,
     .telemetry = TELEMSTATE_WHEN_OPTION, .telemetry_when = opt_not(0, 2), .telemetry_type = TELEM_DOVE,
     .bind_ms = 12000, .options = dove_opts, .current_id = CURID_IN_USE},
    {.id = PROTOCOL_WK2801, .name = "WK2801", .module = MODULE_CYRF6936, .channel_map = EATRG,
     .cmds = WK2x01_Cmds,
     .max_channels = 8, .default_channels = 8, .autobind = AUTOBIND_WITHOUT_FIXED_ID, .bind_ms = 8344,
     .current_id = CURID_ZERO, .handles_reset = false},
    {.id = PROTOCOL_WK2601, .name = "WK2601", .module = MODULE_CYRF6936, .channel_map = EATRG,
     .cmds = WK2x01_Cmds,
     .max_channels = 7, .default_channels = 6, .autobind = AUTOBIND_YES, .bind_ms = 8344,
     .options = wk2601_opts, .current_id = CURID_ZERO, .handles_reset = false},
    {.id = PROTOCOL_WK2401, .name = "WK2401", .module = MODULE_CYRF6936, .channel_map = EATRG,
     .cmds = WK2x01_Cmds,
     .max_channels = 4, .default_channels = 4, .autobind = AUTOBIND_YES, .bind_ms = 8344,
     .current_id = CURID_ZERO, .handles_reset = false},
    {.id = PROTOCOL_DSM2, .name = "DSM2", .module = MODULE_CYRF6936, .channel_map = TAERG,
     .cmds = DSM2_Cmds,
     .max_channels = 12, .default_channels = 7, .telemetry = TELEMSTATE_WHEN_OPTION,
     .telemetry_when = opt_is(0, 1), .telemetry_type = TELEM_DSM, .bind_ms = 2000, .options = dsm_opts},
    {.id = PROTOCOL_DSMX, .name = "DSMX", .module = MODULE_CYRF6936, .channel_map = TAERG,
     .cmds = DSM2_Cmds,
     .max_channels = 12, .default_channels = 7, .telemetry = TELEMSTATE_WHEN_OPTION,
     .telemetry_when = opt_is(0, 1), .telemetry_type = TELEM_DSM, .bind_ms = 2000, .options = dsm_opts},
    {.id = PROTOCOL_J6PRO, .name = "J6Pro", .module = MODULE_CYRF6936, .channel_map = AETRG,
     .cmds = J6PRO_Cmds,
     .max_channels = 12, .default_channels = 6, .bind_ms = BIND_ENDLESS, .current_id = CURID_ZERO},
    {.id = PROTOCOL_WFLY, .name = "WFLY", .module = MODULE_CYRF6936, .channel_map = AETRG,
     .cmds = WFLY_Cmds,
     .max_channels = 9, .default_channels = 9, .bind_ms = 1500000},
    {.id = PROTOCOL_FLYSKY, .name = "Flysky", .module = MODULE_A7105, .channel_map = AETRG,
     .cmds = FLYSKY_Cmds,
     .max_channels = 12, .default_channels = 8, .autobind = AUTOBIND_WITHOUT_FIXED_ID,
     .bind_ms = 3775, .bind_cases = {{opt_is(0, 4), 9960}}, .options = flysky_opts,
     .current_id = CURID_IN_USE},
    {.id = PROTOCOL_AFHDS2A, .name = "AFHDS-2A", .module = MODULE_A7105, .channel_map = AETRG,
     .cmds = AFHDS2A_Cmds,
     .max_channels = 14, .default_channels = 8, .telemetry = TELEMSTATE_ON, .telemetry_type = TELEM_FRSKY,
     .bind_ms = BIND_ENDLESS, .options = afhds2a_opts,
     .repair = {.slot = 1, .when = REPAIR_WHEN_OUTSIDE, .lo = 50, .hi = 400, .count = 1, .fill = {50}}},
    {.id = PROTOCOL_HUBSAN, .name = "Hubsan4", .module = MODULE_A7105, .channel_map = AETRG,
     .cmds = HUBSAN_Cmds,
     .max_channels = 13, .default_channels = 13, .autobind = AUTOBIND_WHEN_OPTION,
     .autobind_when = opt_is(0, 0),
     .telemetry = TELEMSTATE_WHEN_OPTION, .telemetry_when = opt_is(2, 0), .telemetry_type = TELEM_DOVE,
     .bind_ms = BIND_ENDLESS, .options = hubsan4_opts,
     .repair = {.slot = 1, .when = REPAIR_WHEN_ZERO, .count = 1, .fill = {5885}}, .current_id = CURID_ZERO},
    {.id = PROTOCOL_JOYSWAY, .name = "Joysway", .module = MODULE_A7105, .channel_map = AETRG,
     .cmds = JOYSWAY_Cmds,
     .max_channels = 4, .default_channels = 4, .autobind = AUTOBIND_YES, .options = freq_tune_opts},
    {.id = PROTOCOL_BUGS3, .name = "Bugs3", .module = MODULE_A7105, .channel_map = AETRG,
     .cmds = BUGS3_Cmds,
     .max_channels = 10, .default_channels = 10, .telemetry = TELEMSTATE_ON, .telemetry_type = TELEM_FRSKY,
     .bind_ms = BIND_ENDLESS, .options = freq_tune_opts, .current_id = CURID_ZERO},
    {.id = PROTOCOL_FRSKY2WAY, .name = "Frsky", .module = MODULE_CC2500, .channel_map = AETRG,
     .cmds = FRSKY2WAY_Cmds,
     .max_channels = 8, .default_channels = 8, .telemetry = TELEMSTATE_WHEN_OPTION,
     .telemetry_when = opt_is(0, 0), .telemetry_type = TELEM_FRSKY, .bind_ms = BIND_ENDLESS,
     .options = frsky_opts},
    {.id = PROTOCOL_FRSKY1WAY, .name = "Frsky-V8", .module = MODULE_CC2500, .channel_map = AETRG,
     .cmds = FRSKY1WAY_Cmds,
     .max_channels = 8, .default_channels = 8, .bind_ms = BIND_ENDLESS, .options = freq_fine_coarse_opts},
    {.id = PROTOCOL_FRSKYX, .name = "FrskyX", .module = MODULE_CC2500, .channel_map = AETRG,
     .cmds = FRSKYX_Cmds,
     .max_channels = 16, .default_channels = 8, .telemetry = TELEMSTATE_ON, .telemetry_type = TELEM_FRSKY,
     .bind_ms = BIND_ENDLESS, .options = frskyx_opts,
     .repair = {.slot = 1, .when = REPAIR_WHEN_ZERO, .count = 1, .fill = {100}}},
    {.id = PROTOCOL_SKYARTEC, .name = "Skyartec", .module = MODULE_CC2500, .channel_map = AETRG,
     .cmds = SKYARTEC_Cmds,
     .max_channels = 7, .default_channels = 7},
    {.id = PROTOCOL_SFHSS, .name = "S-FHSS", .module = MODULE_CC2500, .channel_map = AETRG,
     .cmds = SFHSS_Cmds,
     .max_channels = 8, .default_channels = 8, .autobind = AUTOBIND_YES, .options = freq_fine_coarse_opts},
    {.id = PROTOCOL_CORONA, .name = "Corona", .module = MODULE_CC2500, .channel_map = AETRG,
     .cmds = Corona_Cmds,
     .max_channels = 8, .default_channels = 8, .bind_ms = 5000, .bind_cases = {{opt_is(0, 1), 10000}},
     .options = corona_opts},
    {.id = PROTOCOL_HITEC, .name = "Hitec", .module = MODULE_CC2500, .channel_map = AETRG,
     .cmds = Hitec_Cmds,
     .max_channels = 8, .default_channels = 8, .telemetry = TELEMSTATE_ON, .telemetry_type = TELEM_FRSKY,
     .bind_ms = BIND_ENDLESS, .options = hitec_opts},
    {.id = PROTOCOL_E010, .name = "E010", .module = MODULE_CC2500, .channel_map = AETRG,
     .cmds = E010_Cmds,
     .max_channels = 8, .default_channels = 8, .autobind = AUTOBIND_YES, .bind_ms = 3, .options = e010_opts},
    {.id = PROTOCOL_V202, .name = "V202", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = V202_Cmds,
     .max_channels = 12, .default_channels = 6, .bind_ms = 20, .options = v202_opts},
    {.id = PROTOCOL_SLT, .name = "SLT", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = SLT_Cmds,
     .max_channels = 13, .default_channels = 13, .autobind = AUTOBIND_YES, .options = slt_opts},
    {.id = PROTOCOL_HISKY, .name = "HiSky", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = HiSky_Cmds,
     .max_channels = 7, .default_channels = 6, .bind_ms = 8000, .options = hisky_opts},
    {.id = PROTOCOL_YD717, .name = "YD717", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = YD717_Cmds,
     .max_channels = 9, .default_channels = 5, .autobind = AUTOBIND_YES, .bind_ms = BIND_ENDLESS,
     .options = yd717_opts},
    {.id = PROTOCOL_SYMAX, .name = "SymaX", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = SYMAX_Cmds,
     .max_channels = 9, .default_channels = 6, .autobind = AUTOBIND_YES, .bind_ms = 17,
     .options = symax_opts},
    {.id = PROTOCOL_CFLIE, .name = "CFlie", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = CFlie_Cmds,
     .max_channels = 5, .default_channels = 5, .channels_when = opt_is(1, 1), .alt_max_channels = 12,
     .telemetry = TELEMSTATE_WHEN_OPTION, .telemetry_when = opt_not(0, 0), .telemetry_type = TELEM_DSM,
     .bind_ms = BIND_ENDLESS, .options = cflie_opts},
    {.id = PROTOCOL_H377, .name = "H377", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = H377_Cmds,
     .max_channels = 6, .default_channels = 6, .bind_ms = 8000},
    {.id = PROTOCOL_HM830, .name = "HM830", .module = MODULE_NRF24L01, .channel_map = TAERG,
     .cmds = HM830_Cmds,
     .max_channels = 5, .default_channels = 5, .autobind = AUTOBIND_YES, .bind_ms = BIND_ENDLESS},
    {.id = PROTOCOL_KN, .name = "KN", .module = MODULE_NRF24L01, .channel_map = TAERG,
     .cmds = KN_Cmds,
     .max_channels = 11, .default_channels = 11, .bind_ms = 2000, .bind_cases = {{opt_is(2, 1), 1200}},
     .options = kn_opts},  // bind window: the packet period of "Format" (WLToys 2000, Feilun 1200)
    {.id = PROTOCOL_ESKY150, .name = "ESky150", .module = MODULE_NRF24L01, .channel_map = TAERG,
     .cmds = ESKY150_Cmds,
     .max_channels = 7, .default_channels = 4, .bind_ms = 10, .options = esky150_opts},
    {.id = PROTOCOL_ESKY, .name = "ESky", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = ESKY_Cmds,
     .max_channels = 6, .default_channels = 6, .bind_ms = 3333, .handles_reset = false},
    {.id = PROTOCOL_BLUEFLY, .name = "BlueFly", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = BlueFly_Cmds,
     .max_channels = 6, .default_channels = 6, .bind_ms = 8000},
    // Bind windows derived from the packet period chosen by "Format".
    {.id = PROTOCOL_CX10, .name = "CX10", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = CX10_Cmds,
     .max_channels = 12, .default_channels = 5, .autobind = AUTOBIND_YES, .bind_ms = 5,
     .bind_cases = {{opt_is(0, 1), BIND_ENDLESS}}, .options = cx10_opts},
    {.id = PROTOCOL_CG023, .name = "CG023", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = CG023_Cmds,
     .max_channels = 9, .default_channels = 9, .autobind = AUTOBIND_YES, .bind_ms = 8200 * 20 / 1000,
     .bind_cases = {{opt_is(0, 1), 4100 * 20 / 1000}}, .options = cg023_opts},
    {.id = PROTOCOL_HONTAI, .name = "HonTai", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = HonTai_Cmds,
     .max_channels = 11, .default_channels = 11, .autobind = AUTOBIND_YES, .bind_ms = 3,
     .options = hontai_opts},
    {.id = PROTOCOL_FY326, .name = "FY326", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = FY326_Cmds,
     .max_channels = 11, .default_channels = 11, .autobind = AUTOBIND_YES, .bind_ms = BIND_ENDLESS,
     .options = fy326_opts},
    {.id = PROTOCOL_BAYANG, .name = "Bayang", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = Bayang_Cmds,
     .max_channels = 14, .default_channels = 14, .autobind = AUTOBIND_YES,
     .telemetry = TELEMSTATE_WHEN_OPTION,
     .telemetry_when = opt_is(0, 1), .telemetry_type = TELEM_DSM, .bind_ms = 4, .options = bayang_opts},
    {.id = PROTOCOL_H8_3D, .name = "H8-3D", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = H8_3D_Cmds,
     .max_channels = 11, .default_channels = 11, .autobind = AUTOBIND_YES, .bind_ms = 18,
     .options = h8_3d_opts},
    {.id = PROTOCOL_MJXQ, .name = "MJXq", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = MJXq_Cmds,
     .max_channels = 12, .default_channels = 12, .autobind = AUTOBIND_YES, .bind_ms = 3,
     .options = mjxq_opts},
    {.id = PROTOCOL_MT99XX, .name = "MT99XX", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = MT99XX_Cmds,
     .max_channels = 9, .default_channels = 9, .autobind = AUTOBIND_YES, .bind_ms = 2625 * 20 / 1000,
     .bind_cases = {{opt_is(0, 2), 3125 * 20 / 1000}, {opt_is(0, 4), 2460 * 20 / 1000}},
     .options = mt99xx_opts},
    {.id = PROTOCOL_ASSAN, .name = "ASSAN", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = ASSAN_Cmds,
     .max_channels = 8, .default_channels = 8, .bind_ms = BIND_ENDLESS},
    {.id = PROTOCOL_FQ777, .name = "FQ777", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = FQ777_Cmds,
     .max_channels = 10, .default_channels = 10, .autobind = AUTOBIND_YES, .bind_ms = 40,
     .options = fq777_opts},
    {.id = PROTOCOL_INAV, .name = "iNAV", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = INAV_Cmds,
     .max_channels = 16, .default_channels = 16, .autobind = AUTOBIND_YES,
     .telemetry = TELEMSTATE_WHEN_OPTION,
     .telemetry_when = opt_is(0, 0), .telemetry_type = TELEM_DSM, .bind_ms = 17, .options = inav_opts,
     .current_id = CURID_ZERO},
    {.id = PROTOCOL_Q303, .name = "Q303", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = Q303_Cmds,
     .max_channels = 11, .default_channels = 11, .autobind = AUTOBIND_YES, .bind_ms = 3000 / 250,
     .bind_cases = {{opt_is(0, 0), 1500 / 250}}, .options = q303_opts},
    {.id = PROTOCOL_GW008, .name = "GW008", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = GW008_Cmds,
     .max_channels = 6, .default_channels = 6, .autobind = AUTOBIND_YES, .bind_ms = BIND_ENDLESS},
    {.id = PROTOCOL_DM002, .name = "DM002", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = DM002_Cmds,
     .max_channels = 10, .default_channels = 10, .autobind = AUTOBIND_YES},
    {.id = PROTOCOL_BUGS3MINI, .name = "Bugs3Mini", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = BUGS3MINI_Cmds,
     .max_channels = 10, .default_channels = 10, .telemetry = TELEMSTATE_ON, .telemetry_type = TELEM_FRSKY,
     .bind_ms = BIND_ENDLESS, .options = bugs3mini_opts},
    {.id = PROTOCOL_E012, .name = "E012", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = E012_Cmds,
     .max_channels = 10, .default_channels = 10, .autobind = AUTOBIND_YES, .bind_ms = 18},
    {.id = PROTOCOL_E015, .name = "E015", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = E015_Cmds,
     .max_channels = 10, .default_channels = 10, .autobind = AUTOBIND_YES, .bind_ms = 18},
    {.id = PROTOCOL_NCC1701, .name = "NCC1701", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = NCC1701_Cmds,
     .max_channels = 5, .default_channels = 5, .autobind = AUTOBIND_YES, .telemetry = TELEMSTATE_ON,
     .telemetry_type = TELEM_FRSKY, .bind_ms = BIND_ENDLESS},
    {.id = PROTOCOL_V911S, .name = "V911S", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = V911S_Cmds,
     .max_channels = 5, .default_channels = 5, .bind_ms = 22},
    {.id = PROTOCOL_GD00X, .name = "GD00X", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = GD00X_Cmds,
     .max_channels = 5, .default_channels = 5, .autobind = AUTOBIND_YES, .bind_ms = 2},
    {.id = PROTOCOL_LOLI, .name = "LOLI", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = LOLI_Cmds,
     .max_channels = 8, .default_channels = 8, .telemetry = TELEMSTATE_ON, .telemetry_type = TELEM_FRSKY,
     .bind_ms = BIND_ENDLESS, .options = loli_opts},
    {.id = PROTOCOL_E016H, .name = "E016H", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = E016H_Cmds,
     .max_channels = 8, .default_channels = 8, .autobind = AUTOBIND_YES, .bind_ms = 16},
    {.id = PROTOCOL_V761, .name = "V761", .module = MODULE_NRF24L01, .channel_map = AETRG,
     .cmds = V761_Cmds,
     .max_channels = 5, .default_channels = 5, .autobind = AUTOBIND_YES, .bind_ms = 28},
    {.id = PROTOCOL_PPM, .name = "PPM",
     .cmds = PPMOUT_Cmds, .channel_rule = CHANNELS_PPM, .default_channels = 6,
     .autobind = AUTOBIND_YES, .options = ppm_opts,
     .repair = {.slot = 0, .when = REPAIR_WHEN_ZERO, .count = 4, .fill = {1100, 400, 400, 22500}},
     .current_id = CURID_ZERO, .handles_reset = false},
    {.id = PROTOCOL_USBHID, .name = "USBHID",  .cmds = USBHID_Cmds,.max_channels = 12, .default_channels = 6,
     .autobind = AUTOBIND_YES, .current_id = CURID_ZERO, .handles_reset = false},
};
// clang-format on

namespace {

// ---- Option tables ----

// A text that converts completely as a base-10 integer; anything else is 0.
constexpr int32_t option_int(const char *s)
{
    // Reads the text without library calls so that it can run during compilation. Zero stands both
    // for "0" and for a text that is no number, so read_option cannot tell them apart and relies
    // on the other texts of the option.
    bool neg = false;
    if (*s == '-' || *s == '+')
        neg = *s++ == '-';
    // Catches the empty text and a lone sign, which would otherwise pass through the loop below as
    // a valid number without digits.
    if (!*s)
        return 0;
    // The sum is 64 bits wide and is checked after each digit, so it cannot overflow before the
    // limit is noticed.
    int64_t v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9')
            return 0;
        v = v * 10 + (*s - '0');
        // The limit applies before the sign does, so -2147483647 is the lowest number accepted and
        // -2147483648 gives 0.
        if (v > INT32_MAX)
            return 0;
    }
    return static_cast<int32_t>(neg ? -v : v);
}

// Finds option number index by walking the flat table from its start, then decides whether its
// values form a list or a range. On false, *opt has not been touched. On true, name and values
// point into the table and nothing is copied, so they live as long as the table does.
constexpr bool read_option(const char *const *table, unsigned index, ProtoOption *opt)
{
    if (!table || index >= PROTO_MAX_OPTIONS)
        return false;
    const char *const *p = table;
    for (unsigned i = 0; i < index; i++) {
        // A nullptr where a name should be is the end of the table. Testing it before the skip
        // keeps p from running past the array when index is too large.
        if (!*p)
            return false;
        while (*p)  // name and values
            p++;
        // Steps over the nullptr that closes the option, leaving p on the next name or on the
        // final nullptr.
        p++;
    }
    if (!*p)
        return false;
    opt->name = p[0];
    opt->values = p + 1;
    // Counts the values without the name. For a range this includes the step text, so the count is
    // 2 or 3 there and says nothing about how many numbers can be chosen.
    opt->count = 0;
    while (opt->values[opt->count])
        opt->count++;
    // The list result is set up first, so the early returns below leave complete fields: no bounds
    // and both steps 1.
    opt->is_range = false;
    opt->min = opt->max = 0;
    opt->small_step = opt->large_step = 1;
    // A range needs two bounds and may have a step, so other counts are always lists.
    if (opt->count != 2 && opt->count != 3)
        return true;
    int32_t lo = option_int(opt->values[0]);
    int32_t hi = option_int(opt->values[1]);
    int32_t step = opt->count == 3 ? option_int(opt->values[2]) : 1;
    // Bounds that both read as 0 are taken as words, as in "Off", "On". One nonzero bound is
    // enough for a range, so "0", "2000" qualifies. A third text that is no number also makes the
    // option a list.
    if ((lo == 0 && hi == 0) || step == 0)
        return true;
    opt->is_range = true;
    opt->min = lo;
    opt->max = hi;
    if (step < 0) {
        // A negative step cannot move a value: step by one instead.
    } else if (step < 65536) {
        // A plain step serves both sizes: "5" gives small and large steps of 5.
        opt->small_step = opt->large_step = step;
    } else {
        // Splits the packed step: 3276810 is 50 * 65536 + 10, so the small step is 10 and the
        // large one 50. Low bits of 0 would give a step that moves nothing, so 1 is used instead.
        opt->small_step = (step & 0xFFFF) ? (step & 0xFFFF) : 1;
        opt->large_step = step >> 16;
    }
    return true;
}

// Options in a table, the 8-slot limit aside.
constexpr unsigned count_options(const char *const *table)
{
    // The outer p++ skips the nullptr closing an option, and the loop ends when a second one
    // follows. A null table counts as 0. The result is left uncapped so that entry_is_sound can
    // reject a table with too many options.
    unsigned n = 0;
    for (const char *const *p = table; p && *p; p++, n++)
        while (*p)  // name and values
            p++;
    return n;
}

constexpr unsigned num_options(const char *const *table)
{
    // Capped to match read_option, which refuses indexes from PROTO_MAX_OPTIONS on; each index
    // below the result can be read.
    const unsigned n = count_options(table);
    return n < PROTO_MAX_OPTIONS ? n : PROTO_MAX_OPTIONS;
}

// ---- Checks on the table ----

constexpr char lower(char c)
{
    // Changes the letters A to Z and leaves other characters alone. The standard tolower is not
    // constexpr and depends on the locale.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares two names without regard to ASCII case. Neither pointer may be null.
constexpr bool same_name(const char *a, const char *b)
{
    // The loop stops at the first difference or at the end of a. It cannot pass the end of b,
    // since a nonzero *a does not equal the terminator.
    while (*a && lower(*a) == lower(*b)) {
        a++;
        b++;
    }
    // True when both names ended together. For "E01" and "E010" the loop stops with a at its end
    // and b on '0', so they differ.
    return lower(*a) == lower(*b);
}

// Checks that a condition refers to something that exists. A negative slot is unused and passes;
// otherwise the slot must be in the table, and for a list the value must be one of its positions.
// With flysky_opts, value 4 of slot 0 fits and 5 does not.
constexpr bool option_test_fits(const OptionTest &t, const char *const *options)
{
    if (t.slot < 0)
        return true;
    ProtoOption opt{};
    if (!read_option(options, static_cast<unsigned>(t.slot), &opt))
        return false;
    // Values for a range are accepted as they are, without a comparison with its bounds.
    return opt.is_range || (t.value >= 0 && static_cast<unsigned>(t.value) < opt.count);
}

// Checks the parts of a row that point into its option table, plus the channel limits. A row
// without options passes when its conditions and repair all have negative slots.
constexpr bool entry_is_sound(const ProtocolEntry &e)
{
    const unsigned nopts = count_options(e.options);
    if (nopts > PROTO_MAX_OPTIONS)
        return false;
    // A repair writes count slots in a row, so the last one must still be an option. PPM starts at
    // 0 with 4 values and has exactly 4 options.
    if (e.repair.slot >= 0 && static_cast<unsigned>(e.repair.slot) + e.repair.count > nopts)
        return false;
    for (const BindCase &c : e.bind_cases)
        if (!option_test_fits(c.when, e.options))
            return false;
    return option_test_fits(e.channels_when, e.options) && option_test_fits(e.autobind_when, e.options) &&
           option_test_fits(e.telemetry_when, e.options) && e.max_channels <= 16 && e.default_channels <= 16;
}

// Checks the rules that the rest of the code takes for granted. Since it runs as a constant
// expression, a table with fewer rows than PROTOCOL_COUNT also stops the build, because reading
// past an array is not allowed there.
constexpr bool table_is_sound()
{
    bool chips_done = false;
    Module last = MODULE_CYRF6936;
    for (unsigned i = 0; i < PROTOCOL_COUNT; i++) {
        const ProtocolEntry &e = ProtocolTable[i];
        // The id must equal the row's index; the lookups below index with the id and do not search
        // for it.
        if (e.id != i || !*e.name || !entry_is_sound(e))
            return false;
        // Names must differ even when case is ignored, otherwise PROTOCOL_FindByName could not
        // reach the later row.
        for (unsigned j = 0; j < i; j++)
            if (same_name(ProtocolTable[j].name, e.name))
                return false;
        // Chip protocols occupy ids 1.. contiguously, grouped in module order.
        if (i == 0)
            continue;
        // Once a row without a chip appears, later rows may not have one either. That is why PPM
        // and USBHID stand at the end.
        if (e.module == MODULE_NONE) {
            chips_done = true;
        } else {
            // Equal modules may follow each other, but a lower one may not return, so a chip's
            // rows cannot be split into two groups. The order is that of the Module enum, with
            // MODULE_CYRF6936 as the lowest value accepted.
            if (chips_done || e.module < last || e.module == MODULE_MULTIMOD)
                return false;
            last = e.module;
        }
    }
    // The loop skips the chip rules for row 0, so its lack of a chip is checked here.
    return ProtocolTable[0].module == MODULE_NONE;
}
static_assert(table_is_sound(), "protocol table: ids, names, chip ranges or option tables are inconsistent");

// Builds an array indexed by protocol id from one field of each row, so that the arrays below
// cannot drift from the table.
template <typename T, typename F>
constexpr std::array<T, PROTOCOL_COUNT> per_protocol(F field)
{
    std::array<T, PROTOCOL_COUNT> a{};
    for (unsigned i = 0; i < PROTOCOL_COUNT; i++)
        a[i] = field(ProtocolTable[i]);
    return a;
}

// ---- Answers ----

// Channels that fit into one PPM frame with the current pulse widths, each
// bounded by its option's range first.
int ppm_num_channels()
{
    // A center width of 0 means that the defaults have not been filled in yet. The answer is then
    // 10, and it may change once PROTO_CMD_GET_OPTIONS has repaired the model.
    if (Model.proto_opts[0] == 0)
        return 10;
    const int32_t center = PROTOCOL_OptionValue(PROTOCOL_PPM, 0);
    const int32_t delta = PROTOCOL_OptionValue(PROTOCOL_PPM, 1);
    const int32_t notch = PROTOCOL_OptionValue(PROTOCOL_PPM, 2);
    const int32_t frame = PROTOCOL_OptionValue(PROTOCOL_PPM, 3);
    const int32_t per_channel = center + delta + notch;
    // Guards the division. With the present ranges the sum is at least 1000 + 100 + 100 = 1200, so
    // this matters if the ranges in ppm_opts are changed.
    if (per_channel <= 0)
        return 10;
    // One notch is set aside from the frame before dividing. The repaired defaults give (22500 -
    // 400) / (1100 + 400 + 400) = 22100 / 1900, rounded down to 11 channels.
    int32_t n = (frame - notch) / per_channel;
    // The shortest pulses with the longest frame would give (30000 - 100) / 1200 = 24, so the
    // upper limit of 16 is really needed.
    return n < 1 ? 1 : n > 16 ? 16 : n;
}

// Replaces unusable option values in Model with defaults. The first slot alone decides: if it is
// bad, all r.count slots are overwritten, even those with good values. A PPM model with a zero
// center width thus also loses its delta, notch and frame settings.
void repair_options(const OptionRepair &r)
{
    if (r.slot < 0)
        return;
    const int16_t v = Model.proto_opts[r.slot];
    // The bounds are inclusive and are looked at when the rule is not REPAIR_WHEN_ZERO. For
    // AFHDS-2A, 50 and 400 are kept, while 0 or 401 becomes 50.
    const bool broken = r.when == REPAIR_WHEN_ZERO ? v == 0 : (v < r.lo || v > r.hi);
    if (!broken)
        return;
    for (unsigned k = 0; k < r.count; k++)
        Model.proto_opts[r.slot + k] = r.fill[k];
}

// The option table, after fixing up the model's values where it asks for it.
const char *const *repaired_options(const ProtocolEntry &e)
{
    // The repair comes before the table is handed out, so a caller that then shows the options
    // finds usable values in Model.
    repair_options(e.repair);
    return e.options;
}

}  // namespace

constexpr std::array<const char *, PROTOCOL_COUNT> ProtocolNames =
    per_protocol<const char *>([](const ProtocolEntry &e) { return e.name; });
constexpr std::array<const uint8_t *, PROTOCOL_COUNT> ProtocolChannelMap =
    per_protocol<const uint8_t *>([](const ProtocolEntry &e) { return e.channel_map; });

// Passing a null opt asks whether the option exists; the details then go to a temporary.
bool PROTOCOL_ReadOption(const char *const *table, unsigned index, ProtoOption *opt)
{
    ProtoOption tmp{};
    return read_option(table, index, opt ? opt : &tmp);
}

unsigned PROTOCOL_NumOptions(const char *const *table)
{
    return num_options(table);
}

// Ignores ASCII case and returns -1 for a null or unknown name. "None" is a row as well and gives
// 0, so test for a negative result, not for zero.
int PROTOCOL_FindByName(const char *name)
{
    if (!name)
        return -1;
    for (unsigned id = 0; id < PROTOCOL_COUNT; id++)
        if (same_name(ProtocolTable[id].name, name))
            return static_cast<int>(id);
    return -1;
}

// The pointer refers to the constant table and stays valid for the whole run. Taking options from
// the entry does not repair the model, as PROTO_CMD_GET_OPTIONS does.
const ProtocolEntry *PROTOCOL_GetEntry(unsigned id)
{
    return id < PROTOCOL_COUNT ? &ProtocolTable[id] : nullptr;
}

// Answers a command from the row and, where the row says so, from the current model.
// PROTOCOL_NONE, ids out of range and commands not handled here all give 0, which is also a valid
// answer to several commands.
intptr_t PROTOCOL_TableAnswer(unsigned id, ProtoCmds cmd)
{
    if (id == PROTOCOL_NONE || id >= PROTOCOL_COUNT)
        return 0;
    const ProtocolEntry &e = ProtocolTable[id];
    switch (cmd) {
    case PROTO_CMD_AUTOBIND:
        switch (e.autobind) {
        case AUTOBIND_YES: return 1;
        // Depends on the model: autobind is on while fixed_id is 0 and goes off once an id is set.
        case AUTOBIND_WITHOUT_FIXED_ID: return Model.fixed_id == 0;
        case AUTOBIND_WHEN_OPTION: return PROTOCOL_OptionHolds(e.autobind_when);
        case AUTOBIND_NO: return 0;
        }
        return 0;
    case PROTO_CMD_NUM_CHANNELS:
        if (e.channel_rule == CHANNELS_PPM)
            return ppm_num_channels();
        // Rows without channels_when have an unused condition, which is false, and so get
        // max_channels. CFlie gives 12 when slot 1 holds 1 and 5 otherwise.
        return PROTOCOL_OptionHolds(e.channels_when) ? e.alt_max_channels : e.max_channels;
    case PROTO_CMD_DEFAULT_CHANNELS: return e.default_channels;
    // Settings other than CURID_ZERO, including CURID_IN_USE, are answered with the model's fixed
    // id.
    case PROTO_CMD_CURRENT_ID: return e.current_id == CURID_ZERO ? 0 : static_cast<intptr_t>(Model.fixed_id);
    // The pointer travels as an integer and has to be cast back by the caller. This is the one
    // command here that can modify Model.
    case PROTO_CMD_GET_OPTIONS: return reinterpret_cast<intptr_t>(repaired_options(e));
    case PROTO_CMD_TELEMETRY_STATE:
        // TELEMSTATE_WHEN_OPTION is a rule for the table and is turned into 1 or 0 here, so it
        // does not reach the caller. Other states are returned as stored.
        if (e.telemetry == TELEMSTATE_WHEN_OPTION)
            return PROTOCOL_OptionHolds(e.telemetry_when) ? 1 : 0;
        return e.telemetry;
    case PROTO_CMD_TELEMETRY_TYPE: return e.telemetry_type;
    default: return 0;
    }
}

// Unlike PROTOCOL_TableAnswer, this has no special case for PROTOCOL_NONE, whose window comes from
// its row. An id out of range gives BIND_NONE.
int32_t PROTOCOL_TableBindWindow(unsigned id)
{
    if (id >= PROTOCOL_COUNT)
        return BIND_NONE;
    const ProtocolEntry &e = ProtocolTable[id];
    // The first case that holds wins, and unused cases do not hold. MT99XX with slot 0 at 2 gives
    // 3125 * 20 / 1000 = 62 ms, at 4 it gives 49, and otherwise the row's own 52; the integer
    // division drops fractions.
    for (const BindCase &c : e.bind_cases)
        if (PROTOCOL_OptionHolds(c.when))
            return c.ms;
    return e.bind_ms;
}

// Returns a stored option limited to what its table allows, without changing Model. A PPM center
// width stored as 900 reads as 1000. A missing protocol or option gives 0, which cannot be told
// from a stored 0.
int32_t PROTOCOL_OptionValue(unsigned id, unsigned slot)
{
    const ProtocolEntry *e = PROTOCOL_GetEntry(id);
    ProtoOption opt{};
    if (!e || slot >= NUM_PROTO_OPTS || !read_option(e->options, slot, &opt))
        return 0;
    const int32_t v = Model.proto_opts[slot];
    const int32_t lo = opt.is_range ? opt.min : 0;
    // A list is limited to its positions: with the five values of slt_opts, a stored 9 reads as 4
    // and a negative number as 0.
    const int32_t hi = opt.is_range ? opt.max : static_cast<int32_t>(opt.count) - 1;
    return v < lo ? lo : v > hi ? hi : v;
}
