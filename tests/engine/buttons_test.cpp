#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/buttons.h"
#include "platform/clock.h"
#include "platform/emu_state.h"
#include "platform/sim/sim.h"

namespace {

constexpr uint32_t T0 = 5000;
constexpr uint32_t ENTER = BUTTON_Mask(BUT_ENTER);
constexpr uint32_t UP = BUTTON_Mask(BUT_UP);
constexpr uint32_t LEFT = BUTTON_Mask(BUT_LEFT);
constexpr uint8_t ALL_EVENTS = BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS;

struct Event {
    std::string who;
    uint32_t ms;
    uint32_t buttons;
    uint8_t flags;
    bool operator==(const Event &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Event &e)
{
    return os << e.who << "@" << e.ms << " buttons 0x" << std::hex << e.buttons << " flags 0x" << +e.flags
              << std::dec;
}

std::vector<Event> events;

// A registered handler that logs what it is offered and consumes the event
// kinds in `consumes`.
struct Handler {
    std::string name;
    uint8_t consumes = 0xFF;
    bool unregister_on_call = false;
    button_action action{};

    void enroll(uint32_t mask, uint8_t flags)
    {
        BUTTON_RegisterCallback(&action, mask, flags, &Handler::callback, this);
    }
    ~Handler() { BUTTON_UnregisterCallback(&action); }

    static unsigned callback(uint32_t buttons, uint8_t flags, void *data)
    {
        Handler *h = static_cast<Handler *>(data);
        events.push_back({h->name, CLOCK_getms() - T0, buttons, flags});
        if (h->unregister_on_call)
            BUTTON_UnregisterCallback(&h->action);
        return (flags & h->consumes) != 0;
    }
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SIM_Reset(T0);
        EMU_Reset();
        BUTTON_Handler();  // forget buttons held in an earlier test
        events.clear();
    }
    // Runs the key handler after every virtual millisecond, as a main loop
    // polling faster than the tick would.
    static void run(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; i++) {
            SIM_Step();
            BUTTON_Handler();
        }
    }
    static void down(int code) { EMU_KeyDown({0, code, false}); }
    static void up(int code) { EMU_KeyUp({0, code, false}); }
};

TEST_F(ButtonTest, ShortPressThroughTheKeyMap)
{
    Handler h{"h"};
    h.enroll(0xFFFFFFFF, ALL_EVENTS);
    down(EMU_KEY_RETURN);
    run(1);
    run(99);
    up(EMU_KEY_RETURN);
    run(1);
    EXPECT_EQ((std::vector<Event>{{"h", 1, ENTER, BUTTON_PRESS}, {"h", 101, ENTER, BUTTON_RELEASE}}), events);
}

// The press is seen at 1 ms; the long press comes once the key has been held
// for more than 500 ms, then every 100 ms.
TEST_F(ButtonTest, HeldKeyRepeatsLongPressAndEndsWithLongRelease)
{
    Handler h{"h"};
    h.enroll(0xFFFFFFFF, ALL_EVENTS);
    down(EMU_KEY_RETURN);
    run(750);
    up(EMU_KEY_RETURN);
    run(1);
    const uint8_t long_release = BUTTON_RELEASE | BUTTON_HAD_LONGPRESS;
    EXPECT_EQ((std::vector<Event>{{"h", 1, ENTER, BUTTON_PRESS},
                                  {"h", 502, ENTER, BUTTON_LONGPRESS},
                                  {"h", 602, ENTER, BUTTON_LONGPRESS},
                                  {"h", 702, ENTER, BUTTON_LONGPRESS},
                                  {"h", 751, ENTER, long_release}}),
              events);
}

TEST_F(ButtonTest, KeyPressedDuringLongPressIsNotAnnouncedAndDoesNotRepeat)
{
    Handler h{"h"};
    h.enroll(0xFFFFFFFF, ALL_EVENTS);
    down(EMU_KEY_RETURN);
    run(550);
    down(EMU_KEY_UP);  // no press event for Up
    run(100);
    up(EMU_KEY_RETURN);
    run(400);  // Up alone still held: the long press of Enter is over
    up(EMU_KEY_UP);
    run(1);
    EXPECT_EQ((std::vector<Event>{{"h", 1, ENTER, BUTTON_PRESS},
                                  {"h", 502, ENTER, BUTTON_LONGPRESS},
                                  {"h", 602, ENTER, BUTTON_LONGPRESS},
                                  {"h", 651, ENTER, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS},
                                  {"h", 1051, UP, BUTTON_RELEASE}}),
              events);
}

TEST_F(ButtonTest, ReleaseGoesOnlyToTheHandlerThatConsumedThePress)
{
    Handler first{"first", BUTTON_LONGPRESS};  // declines presses
    Handler second{"second"};
    first.enroll(ENTER, ALL_EVENTS);
    second.enroll(ENTER, ALL_EVENTS);
    down(EMU_KEY_RETURN);
    run(1);
    up(EMU_KEY_RETURN);
    run(1);
    EXPECT_EQ((std::vector<Event>{{"first", 1, ENTER, BUTTON_PRESS},
                                  {"second", 1, ENTER, BUTTON_PRESS},
                                  {"second", 2, ENTER, BUTTON_RELEASE}}),
              events);

    // A press nobody consumes has no release, even for the handler that
    // consumed the previous one.
    events.clear();
    second.consumes = 0;
    down(EMU_KEY_RETURN);
    run(1);
    up(EMU_KEY_RETURN);
    run(1);
    EXPECT_EQ((std::vector<Event>{{"first", 3, ENTER, BUTTON_PRESS}, {"second", 3, ENTER, BUTTON_PRESS}}),
              events);
}

TEST_F(ButtonTest, InterruptedLongPressStopsRepeatingButStillReleases)
{
    Handler h{"h"};
    h.enroll(ENTER, ALL_EVENTS);
    down(EMU_KEY_RETURN);
    run(550);
    BUTTON_InterruptLongPress();
    run(400);
    up(EMU_KEY_RETURN);
    run(1);
    EXPECT_EQ((std::vector<Event>{{"h", 1, ENTER, BUTTON_PRESS},
                                  {"h", 502, ENTER, BUTTON_LONGPRESS},
                                  {"h", 951, ENTER, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS}}),
              events);

    // Interrupted before the first long press: a plain release.
    events.clear();
    down(EMU_KEY_RETURN);
    run(100);
    BUTTON_InterruptLongPress();
    run(900);
    up(EMU_KEY_RETURN);
    run(1);
    EXPECT_EQ((std::vector<Event>{{"h", 952, ENTER, BUTTON_PRESS}, {"h", 1952, ENTER, BUTTON_RELEASE}}),
              events);
}

// Long presses go to every interested handler in list order until one
// consumes them, which shows the order of the chain.
class ChainOrderTest : public ButtonTest {
protected:
    std::vector<std::string> offered_long_press()
    {
        events.clear();
        down(EMU_KEY_RETURN);
        run(502);
        up(EMU_KEY_RETURN);
        run(1);
        std::vector<std::string> who;
        for (const Event &e : events) {
            if (e.flags == BUTTON_LONGPRESS)
                who.push_back(e.who);
        }
        return who;
    }
};

TEST_F(ChainOrderTest, ReRegistrationMovesTheSingleEntry)
{
    Handler a{"a", BUTTON_PRESS}, b{"b", BUTTON_PRESS}, c{"c", BUTTON_PRESS}, left{"left", BUTTON_PRESS};
    a.enroll(ENTER, ALL_EVENTS);
    b.enroll(ENTER, ALL_EVENTS);
    c.enroll(ENTER, BUTTON_PRESS | BUTTON_LONGPRESS | BUTTON_PRIORITY);
    left.enroll(LEFT, ALL_EVENTS);  // other key: never offered Enter
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), offered_long_press());

    b.enroll(ENTER, ALL_EVENTS | BUTTON_PRIORITY);
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), offered_long_press());

    b.enroll(ENTER, ALL_EVENTS);
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), offered_long_press());

    BUTTON_UnregisterCallback(&a.action);
    BUTTON_UnregisterCallback(&a.action);  // not registered: no effect
    EXPECT_EQ((std::vector<std::string>{"c", "b"}), offered_long_press());
}

TEST_F(ChainOrderTest, HandlerMayUnregisterItselfDuringTheWalk)
{
    Handler a{"a", BUTTON_PRESS}, b{"b", BUTTON_PRESS};
    a.unregister_on_call = true;
    a.enroll(ENTER, BUTTON_LONGPRESS);
    b.enroll(ENTER, ALL_EVENTS);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), offered_long_press());
}

TEST_F(ButtonTest, UnregisteredPressOwnerGetsNoReleaseThroughReusedStorage)
{
    // A page's handler consumes a press, then the page goes and the next
    // page registers its own handler in the same storage.
    Handler page{"old page"};
    page.enroll(ENTER, ALL_EVENTS);
    down(EMU_KEY_RETURN);
    run(1);
    BUTTON_UnregisterCallback(&page.action);
    page.name = "new page";
    page.enroll(ENTER, ALL_EVENTS);
    up(EMU_KEY_RETURN);
    run(1);
    EXPECT_EQ((std::vector<Event>{{"old page", 1, ENTER, BUTTON_PRESS}}), events);
}

}  // namespace
