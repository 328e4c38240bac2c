// tavrolin-monkey [--sim PATH] [--root DIR] [--show | --screens] [--allow-offscreen] SEED EVENTS
//
// Random input for tavrolin-sim, the same for the same seed: key taps and
// long presses, stick and switch moves, waits, telemetry, the power key,
// the close box and power-on with keys held. The events run on a copy of
// DIR (default: the current directory, holding filesystem/koraxt5-QS),
// one tavrolin-sim run per power-on. A run fails on a crash or a
// sanitizer report, a hang (no answer in wall time, or more than a
// virtual second with the main loop never idle), a cell printed outside
// the 24 x 12 screen, or a model file or tx.ini rewritten into a text
// that does not read back to itself. A failure is printed with the
// shortest event sequence found to still fail it, as tavrolin-sim
// scripts; status 1. --show prints the events as scripts without running
// them; --screens lists the first lines of the screens the run reached;
// --allow-offscreen counts cells printed off the screen instead of
// failing on them (a list's partly shown last row is drawn off it).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/model.h"
#include "config/model_file.h"
#include "config/tx.h"
#include "config/tx_file.h"
#include "engine/model_load.h"
#include "platform/sim/sim.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *NAV_KEYS[] = {"Return", "Escape", "Left", "Right", "Up", "Down"};
// Stick, trim and switch keys of the window's keyboard; capitals are the
// same keys with Shift.
constexpr char STICK_KEYS[] = "qawsedrfolp;tgyhujikxvczbnm,QAWSEDRF";
constexpr uint32_t MAIN_LOOP_SILENCE_MS = 1000;
constexpr int SCREEN_EVERY = 16;  // events between two looks at the screen
constexpr int TELEM_IDS = 35;

enum Kind : uint8_t { TAP, LONG_PRESS, STICK, WAIT, TELEM, POWER, CLOSE_SAVE, CLOSE_EXIT, BOOT_HOLD };

struct Event {
    Kind kind;
    uint8_t key;  // index into NAV_KEYS or STICK_KEYS
    uint32_t ms;
    int32_t value;
};

// splitmix64: small, and the same numbers on every machine.
struct Random {
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }
};

std::vector<Event> make_events(uint64_t seed, long count)
{
    Random r{seed};
    std::vector<Event> events;
    events.reserve(static_cast<size_t>(count));
    const uint32_t nav = std::size(NAV_KEYS), sticks = sizeof STICK_KEYS - 1;
    while (static_cast<long>(events.size()) < count) {
        uint32_t p = r.below(1000);
        Event e{};
        if (p < 560)
            e = {TAP, static_cast<uint8_t>(r.below(nav)), r.between(20, 250), 0};
        else if (p < 660)
            e = {LONG_PRESS, static_cast<uint8_t>(r.below(nav)), r.between(600, 2500), 0};
        else if (p < 860)
            e = {STICK, static_cast<uint8_t>(r.below(sticks)), r.between(20, 400), 0};
        else if (p < 920)
            e = {WAIT, 0, r.between(0, 3000), 0};
        else if (p < 990)
            e = {TELEM, static_cast<uint8_t>(r.between(1, TELEM_IDS)), 0, static_cast<int32_t>(r.next())};
        else if (p < 994)
            e = {POWER, 0, 0, 0};
        else if (p < 997)
            e = {CLOSE_SAVE, 0, 0, 0};
        else
            e = {CLOSE_EXIT, 0, 0, 0};
        events.push_back(e);
        // Half of the power-ons hold a key or two.
        if (e.kind >= POWER && r.below(2)) {
            for (uint32_t k = r.between(1, 2); k > 0 && static_cast<long>(events.size()) < count; k--)
                events.push_back({BOOT_HOLD, static_cast<uint8_t>(r.below(nav)), r.between(100, 3000), 0});
        }
    }
    return events;
}

bool ends_session(const Event &e)
{
    return e.kind == POWER || e.kind == CLOSE_SAVE || e.kind == CLOSE_EXIT;
}

std::string key_name(const Event &e)
{
    if (e.kind == STICK)
        return std::string(1, STICK_KEYS[e.key]);
    return NAV_KEYS[e.key];
}

// The script lines of one event. Keys held at the start of a session are
// held at power-on.
std::string render(const Event &e)
{
    switch (e.kind) {
    case TAP:
    case LONG_PRESS:
    case STICK: return "key " + key_name(e) + " " + std::to_string(e.ms) + "\n";
    case WAIT: return "wait " + std::to_string(e.ms) + "\n";
    case TELEM: return "telem " + std::to_string(e.key) + " " + std::to_string(e.value) + "\n";
    case POWER: return "power\n";
    case CLOSE_SAVE: return "close save\n";
    case CLOSE_EXIT: return "close exit\n";
    case BOOT_HOLD:
        return "down " + key_name(e) + "\nwait " + std::to_string(e.ms) + "\nup " + key_name(e) + "\n";
    }
    return "";
}

// Sessions: the events of one power-on each, as indices into the list.
std::vector<std::vector<size_t>> split_sessions(const std::vector<Event> &events)
{
    std::vector<std::vector<size_t>> sessions(1);
    for (size_t i = 0; i < events.size(); i++) {
        sessions.back().push_back(i);
        if (ends_session(events[i]) && i + 1 < events.size())
            sessions.emplace_back();
    }
    return sessions;
}

std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The configuration files the firmware reads: tx.ini and models/*.ini.
std::map<std::string, std::string> config_files(const fs::path &root)
{
    std::map<std::string, std::string> files;
    if (fs::exists(root / "tx.ini"))
        files["tx.ini"] = read_file(root / "tx.ini");
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(root / "models", ec)) {
        std::string name = e.path().filename().string();
        if (e.is_regular_file() && name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0)
            files["models/" + name] = read_file(e.path());
    }
    return files;
}

// Model number of "models/model<n>.ini" (0 for default.ini), or -1.
int model_number(const std::string &name)
{
    if (name == "models/default.ini")
        return 0;
    unsigned n;
    char tail[8];
    if (sscanf(name.c_str(), "models/model%u.%7s", &n, tail) == 2 && strcmp(tail, "ini") == 0 && n < 255 &&
        name == "models/model" + std::to_string(n) + ".ini")
        return static_cast<int>(n);
    return -1;
}

// A file the run rewrote must read back to its own text: loaded by the
// firmware and written again, the same bytes. Empty when it does.
std::string check_readback(const fs::path &root, const std::string &name, const std::string &text)
{
    char saved[PATH_MAX];
    if (!getcwd(saved, sizeof saved) || chdir(root.c_str()) != 0)
        return "cannot enter the work root";
    std::string fault;
    SIM_Reset(0);
    if (name == "tx.ini") {
        CONFIG_LoadTx();
        if (!CONFIG_WriteTx() || read_file("tx.ini") != text)
            fault = "tx.ini does not read back to its own text";
        std::ofstream("tx.ini", std::ios::binary) << text;
    } else if (int n = model_number(name); n >= 0) {
        CONFIG_ReadModel(n);
        const int scratch = 254;
        if (!CONFIG_WriteModel(scratch) || read_file("models/model254.ini") != text)
            fault = name + " does not read back to its own text";
        fs::remove("models/model" + std::to_string(scratch) + ".ini");
    }
    if (chdir(saved) != 0)
        fault = "cannot leave the work root";
    return fault;
}

struct Failure {
    std::string what;  // empty: the run passed
    size_t at;         // index of the event it showed after
};

struct Reach {
    std::set<std::string> screens;  // first lines of the screens seen
    uint64_t virtual_ms = 0;
    int sessions = 0;
    long files_rewritten = 0;   // and read back to their text
    long offscreen_events = 0;  // events after which cells went off the screen
};

struct Monkey {
    fs::path sim;
    fs::path source_root;  // holds filesystem/koraxt5-QS
    long runs = 0;
    bool allow_offscreen = false;

    // Runs `events` from a fresh copy of the root. Reach is filled in
    // when asked for.
    Failure run(const std::vector<Event> &events, Reach *reach)
    {
        runs++;
        char tmpl[] = "/tmp/tavrolin-monkey-XXXXXX";
        if (!mkdtemp(tmpl)) {
            perror("tavrolin-monkey: mkdtemp");
            exit(2);
        }
        fs::path work = tmpl;
        fs::copy(source_root / "filesystem", work / "filesystem", fs::copy_options::recursive);
        fs::path root = work / "filesystem/koraxt5-QS";
        Failure f{"", 0};
        for (const auto &session : split_sessions(events)) {
            f = run_session(events, session, work, root, reach);
            if (!f.what.empty())
                break;
        }
        fs::remove_all(work);
        return f;
    }

    Failure run_session(const std::vector<Event> &events, const std::vector<size_t> &session,
                        const fs::path &work, const fs::path &root, Reach *reach)
    {
        if (session.empty())
            return {"", 0};
        std::string script;
        uint64_t planned_ms = 0;
        for (size_t n = 0; n < session.size(); n++) {
            const Event &e = events[session[n]];
            script += render(e);
            planned_ms += e.ms + 100;
            if (!ends_session(e))
                script += "stats\n";
            if (reach && n % SCREEN_EVERY == SCREEN_EVERY - 1 && !ends_session(e))
                script += "screen\n";
        }
        std::ofstream(work / "script.sim") << script;
        auto before = config_files(root);

        // Generous for a sanitized build on a loaded machine: 200 virtual
        // seconds per wall second and 20 s to start.
        auto limit = std::chrono::milliseconds(20000 + planned_ms / 200);
        int status = 0;
        bool hung = !spawn(work, limit, &status);
        std::string out = read_file(work / "out"), err = read_file(work / "err");

        // The answers: one stats line after every event but the last.
        size_t answered = 0;
        std::istringstream lines(out);
        std::string line;
        bool in_screen = false;
        int screen_row = 0;
        unsigned last_offscreen = 0;
        while (std::getline(lines, line)) {
            if (line.rfind("+---", 0) == 0) {
                in_screen = !in_screen;
                screen_row = 0;
                continue;
            }
            if (in_screen) {
                if (screen_row++ == 0 && reach) {
                    size_t end = line.find_last_not_of(" |");
                    reach->screens.insert(end == std::string::npos ? "" : line.substr(1, end));
                }
                continue;
            }
            unsigned ms, passes, idle, offscreen;
            int t[4];
            if (sscanf(line.c_str(), "%u mixer %u timers %d %d %d %d idle %u offscreen %u", &ms, &passes,
                       &t[0], &t[1], &t[2], &t[3], &idle, &offscreen) != 8)
                continue;
            size_t at = session[std::min(answered, session.size() - 1)];
            answered++;
            if (offscreen > last_offscreen && allow_offscreen) {
                if (reach)
                    reach->offscreen_events++;
            } else if (offscreen > last_offscreen) {
                return {"a cell was printed outside the 24 x 12 screen", at};
            }
            last_offscreen = offscreen;
            if (ms - idle > MAIN_LOOP_SILENCE_MS)
                return {"the main loop was silent for " + std::to_string(ms - idle) + " virtual ms", at};
        }
        size_t last = session.back();
        if (err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos)
            return {"sanitizer report:\n" + err, session[std::min(answered, session.size() - 1)]};
        if (hung)
            return {"no answer within " + std::to_string(limit.count() / 1000) + " s wall time (hang)",
                    session[std::min(answered, session.size() - 1)]};
        if (WIFSIGNALED(status))
            return {"crashed with signal " + std::to_string(WTERMSIG(status)) + "\n" + err,
                    session[std::min(answered, session.size() - 1)]};
        if (WEXITSTATUS(status) != 0)
            return {"tavrolin-sim ended with status " + std::to_string(WEXITSTATUS(status)) + "\n" + err,
                    last};
        if (reach) {
            reach->sessions++;
            reach->virtual_ms += planned_ms;
        }
        for (const auto &[name, text] : config_files(root)) {
            auto old = before.find(name);
            if (old != before.end() && old->second == text)
                continue;
            if (std::string fault = check_readback(root, name, text); !fault.empty())
                return {fault + ":\n" + text, last};
            if (reach)
                reach->files_rewritten++;
        }
        return {"", 0};
    }

    // Runs tavrolin-sim on the session's script; false when it had to be
    // stopped for taking longer than `limit`.
    bool spawn(const fs::path &work, std::chrono::milliseconds limit, int *status)
    {
        pid_t pid = fork();
        if (pid < 0) {
            perror("tavrolin-monkey: fork");
            exit(2);
        }
        if (pid == 0) {
            int out = open((work / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((work / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
                _exit(126);
            execl(sim.c_str(), sim.c_str(), "--root", work.c_str(), (work / "script.sim").c_str(),
                  static_cast<char *>(nullptr));
            _exit(127);
        }
        auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            pid_t done = waitpid(pid, status, WNOHANG);
            if (done == pid)
                return true;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, status, 0);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// The first line of a failure: what the shrinking keeps failing on.
std::string failure_kind(const std::string &what)
{
    std::string first = what.substr(0, what.find('\n'));
    // Numbers (ms of silence, seconds) may change as the sequence shrinks.
    std::string kind;
    for (char c : first)
        if (!isdigit(static_cast<unsigned char>(c)))
            kind += c;
    return kind;
}

// Shrinks by halving: keeps only the failing power-on, or drops the
// events after the failure, then drops chunks of half, a quarter ... one
// event, keeping every cut that still fails the same way.
std::vector<Event> shrink(Monkey &m, std::vector<Event> events, const Failure &found, Failure *last)
{
    const std::string kind = failure_kind(found.what);
    *last = found;
    auto still_fails = [&](const std::vector<Event> &candidate) {
        if (candidate.empty())
            return false;
        Failure f = m.run(candidate, nullptr);
        if (f.what.empty() || failure_kind(f.what) != kind)
            return false;
        *last = f;
        return true;
    };
    // The power-on the failure showed in, alone (most faults do not need
    // the files earlier power-ons left), else everything up to it.
    size_t session_start = found.at;
    while (session_start > 0 && !ends_session(events[session_start - 1]))
        session_start--;
    const auto first = events.begin() + static_cast<long>(session_start);
    const auto past = events.begin() + static_cast<long>(std::min(found.at + 1, events.size()));
    if (session_start > 0 && still_fails(std::vector<Event>(first, past)))
        events.assign(first, past);
    else if (past != events.end() && still_fails(std::vector<Event>(events.begin(), past)))
        events.erase(past, events.end());
    const auto started = std::chrono::steady_clock::now();
    for (size_t chunk = events.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t start = 0; start < events.size();) {
            if (std::chrono::steady_clock::now() - started > std::chrono::minutes(5))
                return events;
            std::vector<Event> candidate(events.begin(), events.begin() + static_cast<long>(start));
            candidate.insert(candidate.end(),
                             events.begin() + static_cast<long>(std::min(start + chunk, events.size())),
                             events.end());
            if (still_fails(candidate))
                events = candidate;
            else
                start += chunk;
        }
    }
    return events;
}

void print_scripts(const std::vector<Event> &events)
{
    auto sessions = split_sessions(events);
    for (size_t s = 0; s < sessions.size(); s++) {
        if (sessions.size() > 1)
            printf("# --- power-on %zu ---\n", s + 1);
        for (size_t i : sessions[s])
            fputs(render(events[i]).c_str(), stdout);
    }
}

[[noreturn]] void usage()
{
    fprintf(stderr,
            "usage: tavrolin-monkey [--sim PATH] [--root DIR] [--show | --screens] [--allow-offscreen] SEED "
            "EVENTS\n");
    exit(2);
}

}  // namespace

int main(int argc, char **argv)
{
    Monkey m;
    m.sim = fs::read_symlink("/proc/self/exe").parent_path() / "tavrolin-sim";
    m.source_root = ".";
    bool show = false, list_screens = false;
    std::vector<const char *> numbers;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--sim") == 0 && i + 1 < argc)
            m.sim = argv[++i];
        else if (strcmp(argv[i], "--root") == 0 && i + 1 < argc)
            m.source_root = argv[++i];
        else if (strcmp(argv[i], "--show") == 0)
            show = true;
        else if (strcmp(argv[i], "--screens") == 0)
            list_screens = true;
        else if (strcmp(argv[i], "--allow-offscreen") == 0)
            m.allow_offscreen = true;
        else if (argv[i][0] == '-')
            usage();
        else
            numbers.push_back(argv[i]);
    }
    if (numbers.size() != 2)
        usage();
    char *end;
    uint64_t seed = strtoull(numbers[0], &end, 10);
    if (*end)
        usage();
    long count = strtol(numbers[1], &end, 10);
    if (*end || count < 1)
        usage();
    std::vector<Event> events = make_events(seed, count);
    if (show) {
        print_scripts(events);
        return 0;
    }
    m.source_root = fs::absolute(m.source_root);
    if (!fs::is_directory(m.source_root / "filesystem/koraxt5-QS")) {
        fprintf(stderr, "tavrolin-monkey: %s holds no filesystem/koraxt5-QS\n", m.source_root.c_str());
        return 2;
    }

    const auto started = std::chrono::steady_clock::now();
    Reach reach;
    Failure f = m.run(events, &reach);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (f.what.empty()) {
        printf(
            "monkey: seed %llu: %ld events, %d power-ons, %.0f virtual s in %.1f s wall (%.0f events/s), "
            "%zu different screens, %ld files saved and read back, %ld events printed off the screen%s: "
            "nothing found\n",
            static_cast<unsigned long long>(seed), count, reach.sessions, reach.virtual_ms / 1000.0, wall,
            count / wall, reach.screens.size(), reach.files_rewritten, reach.offscreen_events,
            m.allow_offscreen ? " (allowed)" : "");
        if (list_screens)
            for (const auto &title : reach.screens)
                printf("  |%s|\n", title.c_str());
        return 0;
    }
    printf("monkey: seed %llu, %ld events: FAILED at event %zu: %s\n", static_cast<unsigned long long>(seed),
           count, f.at + 1, f.what.c_str());
    fflush(stdout);
    Failure last;
    std::vector<Event> shortest = shrink(m, events, f, &last);
    printf("monkey: seed %llu: shortest sequence found (%zu events, %ld runs): %s\n",
           static_cast<unsigned long long>(seed), shortest.size(), m.runs, last.what.c_str());
    print_scripts(shortest);
    return 1;
}
