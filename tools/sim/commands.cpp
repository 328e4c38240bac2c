/*
 * Implements the basic script commands of the simulator and the table that maps each command word
 * to its handler. A handler checks its arguments first and returns a usage or error text, or an
 * empty string on success. Handlers that pass time or send a key then call check_exit, so a script
 * stops with the firmware's status once the firmware has ended. The power and close commands do
 * not return: they hand over to finish_with_firmware, which also lists the remaining sounds if the
 * script has used the sound command.
 */
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/inputs.h"
#include "engine/mixer.h"
#include "platform/emu_state.h"
#include "platform/sim/sim.h"
#include "platform/sim/sound_capture.h"
#include "tools/sim/radio_commands.h"
#include "tools/sim/receiver_commands.h"
#include "tools/sim/runner.h"
#include "tools/sim/screen_commands.h"
#include "tools/sim/stats_command.h"
#include "tools/sim/telem_command.h"

namespace {

constexpr uint32_t KEY_HOLD_MS = 100;
constexpr uint32_t AFTER_KEY_MS = 100;
constexpr uint32_t SHUTDOWN_LIMIT_MS = 10000;

// Nine digits, so an accepted value fits in uint32_t and the length test in parse_ms can reject
// anything longer.
constexpr uint32_t MS_LIMIT = 999999999;

// Reads a whole number of milliseconds 0..MS_LIMIT into *ms. Returns the
// error text: `usage` when `text` is not a number, the limit when it is
// above it; empty on success.
std::string parse_ms(const std::string &text, uint32_t *ms, const char *usage)
{
    if (text.empty())
        return usage;
    // Digits only: strtoul alone would also take leading spaces and a sign, so "-5" has to be
    // refused here.
    for (char c : text) {
        if (!isdigit(static_cast<unsigned char>(c)))
            return usage;
    }
    // Leading zeros are dropped so that the length reflects the size of the number:
    // "0000000000250" becomes "250" and "000" becomes "0".
    size_t first = text.find_first_not_of('0');
    std::string digits = first == std::string::npos ? "0" : text.substr(first);
    // The length is tested first, so strtoul never sees a number too long for it.
    if (digits.size() > 9 || strtoul(digits.c_str(), nullptr, 10) > MS_LIMIT)
        return "MS " + text + " is above its limit " + std::to_string(MS_LIMIT);
    *ms = static_cast<uint32_t>(strtoul(digits.c_str(), nullptr, 10));
    return "";
}

constexpr struct {
    const char *name;
    int code;
} named_keys[] = {
    {"Return", EMU_KEY_RETURN}, {"Escape", EMU_KEY_ESCAPE}, {"Left", EMU_KEY_LEFT},
    {"Right", EMU_KEY_RIGHT},   {"Up", EMU_KEY_UP},         {"Down", EMU_KEY_DOWN},
};

// Fills *ev and returns true, or returns false and leaves it untouched. A named key has no
// character, so its first field is 0.
bool parse_key(const std::string &name, EmuKeyEvent *ev)
{
    for (const auto &k : named_keys) {
        if (name == k.name) {
            *ev = {0, k.code, false};
            return true;
        }
    }
    if (name.size() != 1 || !isgraph(static_cast<unsigned char>(name[0])))
        return false;
    int c = static_cast<unsigned char>(name[0]);
    // A capital is the lower-case key with Shift: "Q" gives character 81, key code 113 and true.
    // Other characters, such as ":", keep their own code and no Shift.
    bool upper = c >= 'A' && c <= 'Z';
    *ev = {c, upper ? c + 32 : c, upper};
    return true;
}

// The error for a key name parse_key does not know, with the valid names.
std::string unknown_key(const std::string &name)
{
    std::string text = "unknown key '" + name +
                       "'; a key is one printable character (q, Q for Shift+q, ;, \\ ...) or one of:";
    for (const auto &k : named_keys)
        text += std::string(" ") + k.name;
    return text;
}

// Runs until the firmware ends on its own, then ends the runner with the
// firmware's status.
void print_sound_events();
bool sound_listed;  // the script uses `sound`: its last events are shown at the end

[[noreturn]] void finish_with_firmware(SimContext &ctx)
{
    SIM_Advance(SHUTDOWN_LIMIT_MS);
    // Printed before the exit test, so the sounds are listed even when the shutdown fails.
    if (sound_listed)
        print_sound_events();
    int status;
    if (!SIM_Exited(&status))
        sim_fail(ctx, "the firmware did not shut down");
    sim_finish(status);
}

void check_exit()
{
    int status;
    if (SIM_Exited(&status))
        sim_finish(status);
}

std::string cmd_wait(SimContext &, const std::vector<std::string> &args)
{
    uint32_t ms;
    if (args.size() != 1)
        return "usage: wait MS";
    if (std::string err = parse_ms(args[0], &ms, "usage: wait MS"); !err.empty())
        return err;
    SIM_Advance(ms);
    check_exit();
    return "";
}

std::string cmd_key(SimContext &, const std::vector<std::string> &args)
{
    EmuKeyEvent ev;
    uint32_t hold = KEY_HOLD_MS;
    if (args.empty() || args.size() > 2)
        return "usage: key KEY [MS]";
    if (!parse_key(args[0], &ev))
        return unknown_key(args[0]);
    if (args.size() == 2) {
        if (std::string err = parse_ms(args[1], &hold, "usage: key KEY [MS]"); !err.empty())
            return err;
    }
    // Virtual time has to pass between down and up for the key to be held: "key Return 250" takes
    // 250 ms held plus 100 ms after release. The exit check in between keeps the release from
    // going to a firmware that ended during the hold.
    SIM_KeyDown(ev);
    SIM_Advance(hold);
    check_exit();
    SIM_KeyUp(ev);
    SIM_Advance(AFTER_KEY_MS);
    check_exit();
    return "";
}

std::string press(SimContext &ctx, const std::vector<std::string> &args, bool down)
{
    EmuKeyEvent ev;
    if (args.size() != 1)
        return down ? "usage: down KEY" : "usage: up KEY";
    if (!parse_key(args[0], &ev))
        return unknown_key(args[0]);
    // Before power-on there is no running firmware to take the event, so a pressed key is
    // registered as held at boot, and a release is an error.
    if (!ctx.booted) {
        if (!down)
            return "up before power-on";
        SIM_HoldAtBoot(ev);
        return "";
    }
    if (down)
        SIM_KeyDown(ev);
    else
        SIM_KeyUp(ev);
    check_exit();
    return "";
}

std::string cmd_down(SimContext &ctx, const std::vector<std::string> &args)
{
    return press(ctx, args, true);
}

std::string cmd_up(SimContext &ctx, const std::vector<std::string> &args)
{
    return press(ctx, args, false);
}

std::string cmd_inputs(SimContext &, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: inputs";
    // Inputs count from 1 up to and including NUM_INPUT_FIELDS.
    for (int i = 1; i <= NUM_INPUT_FIELDS; i++) {
        char name[32];
        const char *label = EMU_InputFieldLabel(name, i);
        printf("%s %d\n", label, CHAN_ReadInput(i));
    }
    return "";
}

std::string cmd_channels(SimContext &, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: channels";
    // The array counts from 0 but the labels from 1, so Channels[0] is printed as Ch1.
    for (int i = 0; i < 16; i++)
        printf("Ch%d %d\n", i + 1, Channels[i]);
    return "";
}

std::string cmd_power(SimContext &ctx, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: power";
    // The backslash key acts as the power key. No time passes between down and up; the firmware
    // handles both while finish_with_firmware advances the clock.
    EmuKeyEvent ev = {'\\', '\\', false};
    SIM_KeyDown(ev);
    SIM_KeyUp(ev);
    finish_with_firmware(ctx);
}

std::string cmd_close(SimContext &ctx, const std::vector<std::string> &args)
{
    if (args.size() != 1 || (args[0] != "save" && args[0] != "exit"))
        return "usage: close save|exit";
    SIM_Close(args[0] == "save");
    finish_with_firmware(ctx);
}

std::string cmd_quit(SimContext &, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: quit";
    // Ends with status 0 straight away, without running the firmware on to a shutdown.
    sim_finish(0);
}

// Prints one line per event, starting with its time in ms: "music" with the tune when there is
// one, else "tone" with frequency, volume and duration.
void print_sound_event(const SimSoundEvent &ev, void *)
{
    if (ev.tune)
        printf("%u music %s\n", ev.at_ms, ev.tune);
    else
        printf("%u tone %u %u %u\n", ev.at_ms, ev.frequency, ev.volume, ev.duration_ms);
}

void print_sound_events()
{
    // The oldest events are dropped when the record is full; say so after
    // the ones that were kept.
    unsigned lost = SIM_SoundTakeEvents(print_sound_event, nullptr);
    if (lost)
        printf("(%u earlier sound events were not kept)\n", lost);
}

// The buzzer's record since the last `sound`: tunes begun and notes started.
std::string cmd_sound(SimContext &, const std::vector<std::string> &args)
{
    if (!args.empty())
        return "usage: sound";
    // Set before printing and never cleared, so sounds made after this command are still listed at
    // shutdown.
    sound_listed = true;
    print_sound_events();
    return "";
}

}  // namespace

const SimCommand sim_commands[] = {
    {"wait", cmd_wait},     {"key", cmd_key},           {"down", cmd_down},   {"up", cmd_up},
    {"inputs", cmd_inputs}, {"channels", cmd_channels}, {"power", cmd_power}, {"close", cmd_close},
    {"quit", cmd_quit},     {"screen", cmd_screen},     {"png", cmd_png},     {"spi", cmd_spi},
    {"air", cmd_air},       {"sound", cmd_sound},       {"telem", cmd_telem}, {"stats", cmd_stats},
    {"rx", cmd_rx},         {"receiver", cmd_receiver}, {"servo", cmd_servo}, {"sensor", cmd_sensor},
    {"loss", cmd_loss},
};
// Taken from the table itself, so a new row needs no second edit.
const int num_sim_commands = static_cast<int>(std::size(sim_commands));
