// The XN297 and HS6200 layers: literal frames worked out by hand from the
// frame formats, encode -> decode round trips, and the length limits.
#include <cstring>
#include <random>

#include "platform/air/air.h"
#include "protocol/chips/nrf24l01.h"
#include "tests/protocol/chips/chip_fixture.h"
#include "tests/protocol/chips/rf_frames.h"

namespace {

// Checks the XN297 and HS6200 layers by the bytes they hand to the NRF24L01. A test sets an
// address and mode, writes a payload, then takes the recorded SPI frames of module 3 and compares
// them with a literal or passes them through a decoder. Taking frames empties the record, so
// set-up writes have to be drained before the frame under test is sent. The receive tests go the
// other way: a frame's bytes are queued on the simulated air and read back through the driver.
// Packet ids carry over from frame to frame, so tests step to a known id or compare neighbours.
constexpr int NRF = 3;
const uint8_t *const W = XN297_WHITENING;

// Shared base of the frame tests. Its helpers consume the recorded SPI traffic, so one written
// payload can be fetched once; a second one_frame() without another write fails.
class Xn297Test : public ChipTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be up before the chip driver is initialised, since the
        // initialisation already talks to the simulated chip.
        ChipTest::SetUp();
        NRF24L01_Initialize();
    }

    // The payload bytes of the W_TX_PAYLOAD frames sent since the last call.
    std::vector<Bytes> payload_frames()
    {
        std::vector<Bytes> out;
        for (const Bytes &f : frames(NRF)) {
            // 0xA0 is the NRF24L01 command that loads the transmit FIFO. Register writes are
            // skipped, and the command byte is cut off so that index 0 of the result is the first
            // byte on the air.
            if (!f.empty() && f[0] == 0xA0)
                out.emplace_back(f.begin() + 1, f.end());
        }
        return out;
    }

    // Demands exactly one payload since the last drain. With none recorded it returns an empty
    // frame instead of indexing an empty vector, so the caller's decoder or comparison reports the
    // failure.
    Bytes one_frame()
    {
        auto all = payload_frames();
        EXPECT_EQ(1u, all.size());
        return all.empty() ? Bytes{} : all[0];
    }

    // Puts the layer in a known state for one test case. The mode is set again here because it
    // persists between calls. 0x0E has bit 3 set and asks for a CRC; 0x06 lacks it.
    void set_address(const Bytes &addr, bool scrambled, bool crc)
    {
        XN297_SetScrambledMode(scrambled);
        XN297_SetTXAddr(addr.data(), static_cast<uint8_t>(addr.size()));
        XN297_Configure(crc ? 0x0E : 0x06);
        // The result is dropped on purpose: this drains the address and configuration writes, so
        // that a later frames(NRF) shows just what the test itself caused.
        frames(NRF);
    }
};

// Appends the CRC of a literal frame, high byte first. The sum starts from 0xB5D2, leaves out the
// first `skip` bytes, and is xored with `xorout` at the end, so the literal does not depend on the
// driver's CRC code.
Bytes with_crc(Bytes frame, size_t skip, uint16_t xorout)
{
    const uint16_t crc =
        ref_crc16(0xB5D2, Bytes(frame.begin() + static_cast<long>(skip), frame.end())) ^ xorout;
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    return frame;
}

// Ties the driver's crc16_update to published check values and to the test's own bitwise CRC. The
// enhanced and HS6200 frames end inside a byte, so feeding fewer than eight bits matters as much
// as whole bytes.
TEST(Crc16, CheckValuesAndPartialBytes)
{
    const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint16_t ccitt = 0xFFFF, xmodem = 0x0000;
    for (uint8_t b : digits) {
        ccitt = crc16_update(ccitt, b, 8);
        xmodem = crc16_update(xmodem, b, 8);
    }
    EXPECT_EQ(0x29B1, ccitt);   // CRC-16/CCITT-FALSE check value
    EXPECT_EQ(0x31C3, xmodem);  // CRC-16/XMODEM check value
    // A byte fed a bit at a time, and only the top bits of a byte.
    std::mt19937 rng(7);
    for (int n = 0; n < 200; n++) {
        const uint16_t crc = static_cast<uint16_t>(rng());
        const uint8_t b = static_cast<uint8_t>(rng());
        // Shifting b left by k brings its bit 7 - k to the top, and the one-bit update takes the
        // top bit. Eight such steps must equal a single eight-bit update.
        uint16_t bitwise = crc;
        for (int k = 0; k < 8; k++)
            bitwise = crc16_update(bitwise, static_cast<uint8_t>(b << k), 1);
        EXPECT_EQ(crc16_update(crc, b, 8), bitwise);
        // The bounds include 0 bits as well as the full 8.
        for (int bits = 0; bits <= 8; bits++)
            EXPECT_EQ(ref_crc16_bits(crc, b, bits), crc16_update(crc, b, static_cast<uint8_t>(bits)));
    }
}

// The literals show the direction: 0x12 is 00010010 and mirrors to 01001000, or 0x48, while 0xA5
// reads the same both ways. The loop then compares all 256 values with the reference.
TEST(BitReverse, MirrorsEveryByte)
{
    EXPECT_EQ(0x80, bit_reverse(0x01));
    EXPECT_EQ(0x48, bit_reverse(0x12));
    EXPECT_EQ(0x0F, bit_reverse(0xF0));
    EXPECT_EQ(0xA5, bit_reverse(0xA5));
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(ref_reverse(static_cast<uint8_t>(b)), bit_reverse(static_cast<uint8_t>(b)));
}

TEST_F(Xn297Test, TransmitAddressRegistersByLength)
{
    const uint8_t addr[5] = {1, 2, 3, 4, 5};
    // Register 0x23 receives the address width minus 2, so 3, 4 and 5 bytes give 1, 2 and 3. The
    // three-byte form has no 0x55 at the front of its register value; its frames carry that byte
    // in the payload instead. Lengths outside 3 to 5 are clamped.
    const struct {
        uint8_t len;
        Frames expected;
    } cases[] = {
        {2, {{0x30, 0x0F, 0x71, 0x0C, 0x00, 0x00}, {0x23, 0x01}}},  // as length 3
        {3, {{0x30, 0x0F, 0x71, 0x0C, 0x00, 0x00}, {0x23, 0x01}}},
        {4, {{0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0x23, 0x02}}},
        {5, {{0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0x23, 0x03}}},
        {9, {{0x30, 0x55, 0x0F, 0x71, 0x0C, 0x00}, {0x23, 0x03}}},  // as length 5
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.len));
        XN297_SetTXAddr(addr, c.len);
        EXPECT_EQ(c.expected, frames(NRF));
    }
}

// The framing layer computes the CRC itself, so the chip's CRC bits 2 and 3 must be masked out of
// the CONFIG value: 0x7F becomes 0x73, with the other bits passed on.
TEST_F(Xn297Test, ConfigureClearsTheChipsOwnCrc)
{
    XN297_Configure(0x0E);
    XN297_Configure(0x0F);
    XN297_Configure(0x7F);
    EXPECT_EQ((Frames{{0x20, 0x02}, {0x20, 0x03}, {0x20, 0x73}}), frames(NRF));
}

// The address bytes go out in the order given while the whitening index runs backwards, because
// the frame itself carries the address last byte first. How many bytes are filled follows the last
// transmit address, not the receive length.
TEST_F(Xn297Test, ReceiveAddressIsWhitenedAgainstTheTransmitLength)
{
    const uint8_t tx[5] = {9, 9, 9, 9, 9};
    const uint8_t rx[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    XN297_SetTXAddr(tx, 5);
    // Drops the transmit address writes so that the next comparison sees the receive side alone.
    frames(NRF);
    XN297_SetRXAddr(rx, 5);
    EXPECT_EQ((Frames{{0x23, 0x03},
                      {0x2A, static_cast<uint8_t>(0x01 ^ W[4]), static_cast<uint8_t>(0x02 ^ W[3]),
                       static_cast<uint8_t>(0x03 ^ W[2]), static_cast<uint8_t>(0x04 ^ W[1]),
                       static_cast<uint8_t>(0x05 ^ W[0])}}),
              frames(NRF));
    // A 3-byte transmit address: three whitened bytes, then zeros.
    XN297_SetTXAddr(tx, 3);
    frames(NRF);
    XN297_SetRXAddr(rx, 5);
    EXPECT_EQ((Frames{{0x23, 0x03},
                      {0x2A, static_cast<uint8_t>(0x01 ^ W[2]), static_cast<uint8_t>(0x02 ^ W[1]),
                       static_cast<uint8_t>(0x03 ^ W[0]), 0x00, 0x00}}),
              frames(NRF));
    XN297_SetScrambledMode(0);
    // The width register follows the 4 passed here and becomes 2, but the transmit length is still
    // 3, so the fourth address byte goes out as zero.
    XN297_SetRXAddr(rx, 4);
    EXPECT_EQ((Frames{{0x23, 0x02}, {0x2A, 0x01, 0x02, 0x03, 0x00, 0x00}}), frames(NRF));
}

// Sends one message in three modes over the same address, so the effects of whitening and of the
// CRC bit show separately. Payload bytes are mirrored before whitening: 0x0F goes out as 0xF0.
TEST_F(Xn297Test, StandardFrameLiterals)
{
    const Bytes addr5 = {0x11, 0x22, 0x33, 0x44, 0x55};
    const uint8_t msg[3] = {0x01, 0x80, 0x0F};  // sent bit-reversed: 0x80, 0x01, 0xF0

    set_address(addr5, false, true);
    XN297_WritePayload(msg, 3);
    // Address last byte first, payload, CRC xored with the plain table entry 5 - 3 + 3 = 5.
    EXPECT_EQ(with_crc({0x55, 0x44, 0x33, 0x22, 0x11, 0x80, 0x01, 0xF0}, 0, 0x1CAF), one_frame());

    set_address(addr5, true, true);
    XN297_WritePayload(msg, 3);
    // Whitening starts with the first address byte on the air and runs on into the payload without
    // a restart: five entries for the address, then three for the message.
    const Bytes whitened = {static_cast<uint8_t>(0x55 ^ 0xE3), static_cast<uint8_t>(0x44 ^ 0xB1),
                            static_cast<uint8_t>(0x33 ^ 0x4B), static_cast<uint8_t>(0x22 ^ 0xEA),
                            static_cast<uint8_t>(0x11 ^ 0x85), static_cast<uint8_t>(0x80 ^ 0xBC),
                            static_cast<uint8_t>(0x01 ^ 0xE5), static_cast<uint8_t>(0xF0 ^ 0x66)};
    // The CRC is taken over the bytes after whitening and is not whitened itself. The table entry
    // is again number 5, now from the scrambled table.
    EXPECT_EQ(with_crc(whitened, 0, 0x3E8C), one_frame());

    // Without the CRC bit the frame ends after the payload: 5 + 3 = 8 bytes instead of 10.
    set_address(addr5, true, false);
    XN297_WritePayload(msg, 3);
    EXPECT_EQ(whitened, one_frame()) << "no CRC without bit 3";
}

TEST_F(Xn297Test, ThreeByteAddressLeadsWithAnUnwhitened55OutsideTheCrc)
{
    set_address({0xA1, 0xB2, 0xC3}, true, true);
    const uint8_t msg[1] = {0x12};  // reversed: 0x48
    XN297_WritePayload(msg, 1);
    // The leading 0x55 uses up no whitening entry, so the first address byte on the air still
    // meets 0xE3, the start of the sequence.
    const Bytes frame = {0x55, static_cast<uint8_t>(0xC3 ^ 0xE3), static_cast<uint8_t>(0xB2 ^ 0xB1),
                         static_cast<uint8_t>(0xA1 ^ 0x4B), static_cast<uint8_t>(0x48 ^ 0xEA)};
    // The skip of 1 keeps the 0x55 out of the sum.
    EXPECT_EQ(with_crc(frame, 1, 0x3448), one_frame());  // entry 3 - 3 + 1 = 1
}

// The entry is address length minus 3 plus payload length: 5 - 3 + 16 = 18. The test pins this one
// entry in both tables.
TEST_F(Xn297Test, XoroutEntry18ForAFiveByteAddressAndSixteenBytes)
{
    uint8_t msg[16];
    for (int i = 0; i < 16; i++)
        msg[i] = static_cast<uint8_t>(i * 17);
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled);
        set_address({1, 2, 3, 4, 5}, scrambled, true);
        XN297_WritePayload(msg, 16);
        Bytes frame = one_frame();
        ASSERT_EQ(5u + 16u + 2u, frame.size());
        const uint16_t xorout = scrambled ? 0x8B17 : 0x1852;
        // The expected CRC is computed from the frame's own first 21 bytes, so a mismatch here
        // points to the CRC or its xor value and not to the address or payload.
        EXPECT_EQ(with_crc(Bytes(frame.begin(), frame.end() - 2), 0, xorout), frame);
    }
}

// Runs through address lengths, whitening and CRC settings, with payloads from empty to the
// longest that fits. The fixed random seed makes a failing case repeatable.
TEST_F(Xn297Test, StandardFramesRoundTrip)
{
    std::mt19937 rng(1);
    for (unsigned addr_len = 3; addr_len <= 5; addr_len++) {
        for (bool scrambled : {false, true}) {
            for (bool crc : {false, true}) {
                Bytes addr(addr_len);
                for (uint8_t &b : addr)
                    b = static_cast<uint8_t>(rng());
                set_address(addr, scrambled, crc);
                // Read after set_address, because the limit depends on the address length and on
                // whether two CRC bytes have to fit.
                const unsigned most = XN297_MaxPayload();
                for (unsigned len = 0; len <= most; len++) {
                    SCOPED_TRACE(testing::Message()
                                 << addr_len << " " << scrambled << " " << crc << " " << len);
                    Bytes msg(len);
                    for (uint8_t &b : msg)
                        b = static_cast<uint8_t>(rng());
                    XN297_WritePayload(msg.data(), static_cast<uint8_t>(len));
                    Xn297Frame f;
                    ASSERT_TRUE(decode_xn297(one_frame(), addr_len, scrambled, crc, &f));
                    EXPECT_EQ(addr, f.address);
                    EXPECT_EQ(msg, f.payload);
                    // Expected for frames without a CRC too: the decoder must not report a missing
                    // CRC as a bad one.
                    EXPECT_TRUE(f.crc_ok);
                    auto sent = air();
                    ASSERT_EQ(1u, sent.size());
                    EXPECT_EQ(msg, sent[0].bytes) << "the air shows the payload before framing";
                }
            }
        }
    }
}

TEST_F(Xn297Test, StandardFrameIsCutToTheFifoAndTheXoroutTable)
{
    uint8_t msg[40] = {};
    // The FIFO holds 32 bytes. A three-byte address takes 4 with its 0x55, as a four-byte one
    // does, and a CRC takes 2 more: 32 - 4 - 2 = 26, and 32 - 5 - 2 = 25. With four address bytes
    // and 26 payload bytes the xor entry is 4 - 3 + 26 = 27, the last of the 28.
    const struct {
        unsigned addr_len;
        bool crc;
        unsigned payload;
    } cases[] = {{3, true, 26}, {4, true, 26}, {5, true, 25}, {3, false, 28}, {4, false, 28}, {5, false, 27}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.addr_len << " " << c.crc);
        set_address(Bytes(c.addr_len, 0x5A), true, c.crc);
        EXPECT_EQ(c.payload, XN297_MaxPayload());
        XN297_WritePayload(msg, 40);
        Bytes frame = one_frame();
        EXPECT_LE(frame.size(), 32u);
        Xn297Frame f;
        ASSERT_TRUE(decode_xn297(frame, c.addr_len, true, c.crc, &f));
        EXPECT_EQ(c.payload, f.payload.size());
        EXPECT_TRUE(f.crc_ok);
        EXPECT_EQ(c.payload, air()[0].bytes.size());
    }
}

// Checks the bit-packed enhanced frame by hand. Ten control bits follow the address, so the
// payload and CRC lie two bits off the byte boundaries.
TEST_F(Xn297Test, EnhancedFrameLiteral)
{
    set_address({0x11, 0x22, 0x33, 0x44, 0x55}, false, true);
    // Advance the packet id to a known 0: ids run 0..3.
    const uint8_t msg[1] = {0xC1};  // reversed: 0x83
    // Control field: (1 << 1) | (pid >> 1) = 0x02; then pid << 7 | noack << 6 | 0x83 >> 2 = 0x20;
    // the last byte holds 0x83 << 6 = 0xC0 (two bits), then 16 CRC bits.
    for (int i = 0; i < 4; i++) {
        // Stops after the frame with id 3, so that the next write carries id 0. As ids cycle
        // through four values, four tries are enough from any starting id.
        XN297_WriteEnhancedPayload(msg, 1, 0, 0x1234);
        Xn297Frame f;
        ASSERT_TRUE(decode_xn297_enhanced(one_frame(), 5, false, 0x1234, &f));
        if (f.pid == 3)
            break;
    }
    XN297_WriteEnhancedPayload(msg, 1, 0, 0x1234);
    const Bytes head = {0x55, 0x44, 0x33, 0x22, 0x11, 0x02, 0x20};
    // Seven whole bytes go into the sum first, then the top two bits of 0xC0, which are the last
    // two payload bits. The unused low bits of that byte must stay out.
    uint16_t crc = ref_crc16_bits(ref_crc16(0xB5D2, head), 0xC0, 2) ^ 0x1234;
    Bytes expected = head;
    // The 16 CRC bits are spread over three bytes: six beside the two payload bits, eight in the
    // next byte, and the last two at the top of the third, whose low six bits stay zero.
    expected.push_back(static_cast<uint8_t>(0xC0 | crc >> 10));
    expected.push_back(static_cast<uint8_t>(crc >> 2));
    expected.push_back(static_cast<uint8_t>(crc << 6));
    EXPECT_EQ(expected, one_frame());

    // pid 1 with no-ack: 0x02 | 1 >> 1 = 0x02, then 1 << 7 | 1 << 6 | 0x20 = 0xE0; whitened this time.
    XN297_SetScrambledMode(1);
    XN297_WriteEnhancedPayload(msg, 1, 1, 0x0000);
    Bytes w = {static_cast<uint8_t>(0x55 ^ W[0]), static_cast<uint8_t>(0x44 ^ W[1]),
               static_cast<uint8_t>(0x33 ^ W[2]), static_cast<uint8_t>(0x22 ^ W[3]),
               static_cast<uint8_t>(0x11 ^ W[4]), static_cast<uint8_t>(0x02 ^ W[5]),
               static_cast<uint8_t>(0xE0 ^ W[6])};
    // The mask confines the whitening to the two payload bits. The CRC bits that share this byte
    // are not whitened.
    const uint8_t last = static_cast<uint8_t>(0xC0 ^ (W[7] & 0xC0));
    crc = ref_crc16_bits(ref_crc16(0xB5D2, w), last, 2);
    w.push_back(static_cast<uint8_t>(last | crc >> 10));
    w.push_back(static_cast<uint8_t>(crc >> 2));
    w.push_back(static_cast<uint8_t>(crc << 6));
    EXPECT_EQ(w, one_frame());
}

TEST_F(Xn297Test, EnhancedPacketIdRunsZeroToThree)
{
    set_address({1, 2, 3}, true, true);
    const uint8_t msg[2] = {0x10, 0x20};
    std::vector<unsigned> pids;
    for (int i = 0; i < 9; i++) {
        XN297_WriteEnhancedPayload(msg, 2, 0, 0xBEEF);
        Xn297Frame f;
        ASSERT_TRUE(decode_xn297_enhanced(one_frame(), 3, true, 0xBEEF, &f));
        pids.push_back(f.pid);
    }
    // Neighbours are compared instead of fixed values, because the first id depends on the frames
    // sent earlier. Nine frames make eight steps, which is two full turns of the cycle.
    for (size_t i = 1; i < pids.size(); i++)
        EXPECT_EQ((pids[i - 1] + 1) % 4, pids[i]);
}

TEST_F(Xn297Test, EnhancedFramesRoundTrip)
{
    std::mt19937 rng(2);
    for (unsigned addr_len = 3; addr_len <= 5; addr_len++) {
        for (bool scrambled : {false, true}) {
            Bytes addr(addr_len);
            for (uint8_t &b : addr)
                b = static_cast<uint8_t>(rng());
            set_address(addr, scrambled, true);
            // Starts at 1, since a length of 0 sends no enhanced frame. The upper limit depends on
            // the address just set.
            for (unsigned len = 1; len <= XN297_MaxEnhancedPayload(); len++) {
                for (uint8_t noack : {0, 1}) {
                    SCOPED_TRACE(testing::Message() << addr_len << " " << scrambled << " " << len);
                    Bytes msg(len);
                    for (uint8_t &b : msg)
                        b = static_cast<uint8_t>(rng());
                    const uint16_t xorout = static_cast<uint16_t>(rng());
                    XN297_WriteEnhancedPayload(msg.data(), static_cast<uint8_t>(len), noack, xorout);
                    Xn297Frame f;
                    const Bytes frame = one_frame();
                    ASSERT_TRUE(decode_xn297_enhanced(frame, addr_len, scrambled, xorout, &f));
                    EXPECT_LE(frame.size(), 32u);
                    EXPECT_EQ(addr, f.address);
                    EXPECT_EQ(len, f.length);
                    EXPECT_EQ(noack != 0, f.noack);
                    EXPECT_EQ(msg, f.payload);
                    EXPECT_TRUE(f.crc_ok);
                    EXPECT_EQ(msg, air()[0].bytes);
                }
            }
        }
    }
}

// The null pointer shows that a zero length must return before the payload is touched. The frames
// before and after it bracket the call, so an id used up by it would show as a step of 2.
TEST_F(Xn297Test, EnhancedFrameOfLengthZeroSendsNothing)
{
    set_address({1, 2, 3, 4, 5}, true, true);
    const uint8_t msg[1] = {0xFF};
    XN297_WriteEnhancedPayload(msg, 1, 0, 0);
    Xn297Frame before;
    ASSERT_TRUE(decode_xn297_enhanced(one_frame(), 5, true, 0, &before));
    // Takes the first frame's entry off the air, so that the later check for an empty air concerns
    // the zero-length call alone.
    air();
    EXPECT_EQ(0, XN297_WriteEnhancedPayload(nullptr, 0, 0, 0));
    EXPECT_TRUE(frames(NRF).empty());
    EXPECT_TRUE(air().empty());
    XN297_WriteEnhancedPayload(msg, 1, 0, 0);
    Xn297Frame after;
    ASSERT_TRUE(decode_xn297_enhanced(one_frame(), 5, true, 0, &after));
    EXPECT_EQ((before.pid + 1) % 4, after.pid) << "the empty frame took no packet id";
}

TEST_F(Xn297Test, EnhancedFrameIsCutToTheFifo)
{
    uint8_t msg[40];
    for (int i = 0; i < 40; i++)
        msg[i] = static_cast<uint8_t>(i + 1);
    // With a five-byte address, 256 bits less 40 for the address, 10 for control and 16 for the
    // CRC leave 190, or 23 whole bytes. Three and four address bytes both occupy 32 bits, which
    // leaves 198 bits, or 24 bytes.
    const struct {
        unsigned addr_len, payload;
    } cases[] = {{3, 24}, {4, 24}, {5, 23}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.addr_len);
        set_address(Bytes(c.addr_len, 0x33), true, true);
        EXPECT_EQ(c.payload, XN297_MaxEnhancedPayload());
        XN297_WriteEnhancedPayload(msg, 40, 0, 0x5555);
        const Bytes frame = one_frame();
        EXPECT_EQ(32u, frame.size());
        Xn297Frame f;
        ASSERT_TRUE(decode_xn297_enhanced(frame, c.addr_len, true, 0x5555, &f));
        // The length field must announce the shortened payload and not the 40 bytes asked for, or
        // a receiver would look for the CRC in the wrong place.
        EXPECT_EQ(c.payload, f.length);
        EXPECT_EQ(Bytes(msg, msg + c.payload), f.payload);
        EXPECT_TRUE(f.crc_ok);
    }
}

// The chip receiving `bytes` (what follows the address it matched): the
// packet reaches its receive FIFO; the frames that took it there are dropped.
struct Fifo {
    explicit Fifo(const Bytes &bytes) { receive(bytes); }
    // The same packet once more, after the last one was read.
    static void receive(const Bytes &bytes)
    {
        EXPECT_TRUE(AIR_QueueRx(NRF, bytes.data(), static_cast<unsigned>(bytes.size())));
        // The flush comes before receive mode is entered, so that no older packet lies ahead of
        // this one in the receive FIFO.
        NRF24L01_FlushRx();
        NRF24L01_SetTxRxMode(RX_EN);
        // Drops the frames of this set-up, so that a test can count the SPI traffic of its own
        // read.
        SIM_TakeSpiFrames();
    }
};

TEST_F(Xn297Test, ReadPayloadUndoesTheStandardFrame)
{
    for (bool scrambled : {false, true}) {
        for (unsigned addr_len = 3; addr_len <= 5; addr_len++) {
            SCOPED_TRACE(testing::Message() << scrambled << " " << addr_len);
            set_address(Bytes(addr_len, 0x42), scrambled, true);
            const uint8_t msg[6] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
            XN297_WritePayload(msg, 6);
            const Bytes frame = one_frame();
            // The NRF24L01 matched the address; its FIFO holds what follows.
            const size_t start = (addr_len < 4 ? 1 : 0) + addr_len;
            Fifo chip(Bytes(frame.begin() + static_cast<long>(start), frame.end()));
            uint8_t got[6] = {};
            XN297_ReadPayload(got, 6);
            EXPECT_EQ(Bytes(msg, msg + 6), Bytes(got, got + 6));
        }
    }
}

TEST_F(Xn297Test, ReadPayloadStopsWhereTheFifoOrTheWhiteningEnds)
{
    // The whitening sequence has 35 entries and the address uses the first of them: 35 - 3 = 32,
    // 35 - 4 = 31, 35 - 5 = 30. The first case also reaches the 32 bytes of the FIFO.
    const struct {
        unsigned addr_len, most;
    } cases[] = {{3, 32}, {4, 31}, {5, 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.addr_len);
        set_address(Bytes(c.addr_len, 1), true, true);
        Fifo chip(Bytes(40, 0x00));
        uint8_t buf[48];
        memset(buf, 0xEE, sizeof(buf));
        XN297_ReadPayload(buf, 48);
        // The fill value 0xEE marks the first byte the driver must leave alone; the byte before it
        // must have been written.
        EXPECT_EQ(0xEE, buf[c.most]);
        EXPECT_NE(0xEE, buf[c.most - 1]);
        Frames f = frames(NRF);
        ASSERT_EQ(1u, f.size());
        // One command byte plus the limited count: the read itself is shortened, not just the copy
        // into the buffer.
        EXPECT_EQ(1u + c.most, f[0].size());
    }
}

TEST_F(Xn297Test, ReadEnhancedPayloadReturnsTheAnnouncedLengthAndStaysInTheBuffer)
{
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled);
        set_address({7, 7, 7, 7, 7}, scrambled, true);
        uint8_t msg[10];
        for (int i = 0; i < 10; i++)
            msg[i] = static_cast<uint8_t>(0x30 + i);
        XN297_WriteEnhancedPayload(msg, 10, 0, 0);
        const Bytes frame = one_frame();
        // Removes the five address bytes, which the receiving chip has matched and does not store.
        const Bytes received(frame.begin() + 5, frame.end());
        Fifo chip(received);

        uint8_t got[12] = {};
        EXPECT_EQ(10, XN297_ReadEnhancedPayload(got, 10));
        EXPECT_EQ(Bytes(msg, msg + 10), Bytes(got, got + 10));
        // The read above took the packet out of the FIFO, so it has to arrive again for the second
        // read.
        Fifo::receive(received);

        // A caller's buffer of 4 bytes (guarded) receives 4, whatever the frame announces.
        uint8_t small[4 + 4];
        memset(small, 0xEE, sizeof(small));
        // The return value is still the announced 10 although 4 bytes are stored, so a caller must
        // not take it for the number of bytes written.
        EXPECT_EQ(10, XN297_ReadEnhancedPayload(small, 4));
        EXPECT_EQ(Bytes(msg, msg + 4), Bytes(small, small + 4));
        EXPECT_EQ(Bytes(4, 0xEE), Bytes(small + 4, small + 8));
    }
    // A frame announcing more than any FIFO holds, read with a too large length.
    set_address({7, 7, 7, 7, 7}, true, true);
    // The first control byte unwhitens to 0xFF ^ 0xBC = 0x43, whose upper seven bits announce a
    // length of 33.
    Fifo chip(Bytes(32, 0xFF));
    uint8_t buf[64];
    memset(buf, 0xEE, sizeof(buf));
    XN297_ReadEnhancedPayload(buf, 64);
    // The read covers 35 - 5 = 30 bytes, or 240 bits. After ten control bits 230 are left, which
    // is 28 whole payload bytes, so index 28 must keep its fill.
    EXPECT_EQ(0xEE, buf[28]) << "no more than the FIFO and the whitening sequence cover";
    Frames f = frames(NRF);
    ASSERT_EQ(1u, f.size());
    EXPECT_EQ(1u + 30u, f[0].size());
}

// Builds on the XN297 fixture because both layers send through the same chip, so one_frame()
// serves here unchanged.
class Hs6200Test : public Xn297Test {
protected:
    void set_hs_address(const Bytes &addr, bool crc)
    {
        HS6200_SetTXAddr(addr.data(), static_cast<uint8_t>(addr.size()));
        HS6200_Configure(crc ? 0x0E : 0x06);
        frames(NRF);
    }
};

// The whole address register is filled with 0x55 when the last address byte has its top bit set,
// and with 0xAA otherwise; the address proper travels in the payload. 0x85 gives 0x55 and 0x05
// gives 0xAA.
TEST_F(Hs6200Test, AddressPreambleFollowsTheTopBitOfTheLastByte)
{
    const uint8_t high[5] = {1, 2, 3, 4, 0x85};
    const uint8_t low[5] = {1, 2, 3, 4, 0x05};
    HS6200_SetTXAddr(high, 5);
    HS6200_SetTXAddr(low, 5);
    HS6200_SetTXAddr(high, 4);  // byte 3 (0x04) is the last
    HS6200_SetTXAddr(high, 9);  // as 5
    EXPECT_EQ((Frames{{0x30, 0x55, 0x55, 0x55, 0x55, 0x55},
                      {0x30, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
                      {0x30, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
                      {0x30, 0x55, 0x55, 0x55, 0x55, 0x55}}),
              frames(NRF));
    HS6200_Configure(0x0F);
    EXPECT_EQ((Frames{{0x20, 0x03}}), frames(NRF));
}

// The HS6200 frame has nine control bits: six of length, two of packet id and one no-ack bit.
// Payload and CRC therefore lie one bit off the byte boundaries.
TEST_F(Hs6200Test, FrameLiteral)
{
    set_hs_address({0x11, 0x22, 0x33, 0x44, 0x55}, true);
    // Bring the packet id to 0.
    const uint8_t msg[1] = {0x00};
    for (int i = 0; i < 4; i++) {
        HS6200_WritePayload(msg, 1);
        Hs6200Frame f;
        ASSERT_TRUE(decode_hs6200(one_frame(), 5, true, &f));
        if (f.pid == 3)
            break;
    }
    HS6200_WritePayload(msg, 1);
    // s0 = 0x00 ^ 0x80 = 0x80. Address last byte first, guards 0x11 0x11, control 1 << 2 | 0,
    // no-ack bit with s0 >> 1: 0x80 | 0x40, then s0 << 7 = 0x00.
    uint16_t crc = 0xFFFF;
    for (uint8_t b : {0x55, 0x44, 0x33, 0x22, 0x11})
        crc = ref_crc16_bits(crc, b, 8);
    // The sum runs on from the address over the control field and the payload, down to a single
    // last bit. The two guard bytes are left out.
    crc = ref_crc16_bits(ref_crc16(crc, {0x04, 0xC0}), 0x00, 1);
    const uint8_t h = static_cast<uint8_t>(crc >> 8), l = static_cast<uint8_t>(crc);
    // The last payload bit, a 0 here, takes the top of the ninth data position, so the CRC bytes
    // are shifted right by one and the final bit lands at the top of the last byte.
    EXPECT_EQ((Bytes{0x55, 0x44, 0x33, 0x22, 0x11, 0x11, 0x11, 0x04, 0xC0, static_cast<uint8_t>(h >> 1),
                     static_cast<uint8_t>(h << 7 | l >> 1), static_cast<uint8_t>(l << 7)}),
              one_frame());
}

TEST_F(Hs6200Test, FramesRoundTripAndAreCutTo15Bytes)
{
    std::mt19937 rng(3);
    for (unsigned addr_len : {4u, 5u}) {
        for (bool crc : {false, true}) {
            Bytes addr(addr_len);
            for (uint8_t &b : addr)
                b = static_cast<uint8_t>(rng());
            set_hs_address(addr, crc);
            // No real id, as ids run from 0 to 3; it skips the step check for the first frame of a
            // combination.
            unsigned last_pid = 99;
            for (unsigned len = 0; len <= 20; len++) {
                SCOPED_TRACE(testing::Message() << addr_len << " " << crc << " " << len);
                Bytes msg(len);
                for (uint8_t &b : msg)
                    b = static_cast<uint8_t>(rng());
                HS6200_WritePayload(msg.data(), static_cast<uint8_t>(len));
                Hs6200Frame f;
                const Bytes frame = one_frame();
                ASSERT_TRUE(decode_hs6200(frame, addr_len, crc, &f));
                // Longer messages are cut at 15 bytes. An empty message still goes out and takes a
                // packet id, unlike an empty XN297 enhanced frame.
                const unsigned sent = len > 15 ? 15 : len;
                EXPECT_EQ(addr, f.address);
                EXPECT_TRUE(f.guards_ok);
                EXPECT_TRUE(f.noack);
                EXPECT_EQ(sent, f.length);
                EXPECT_EQ(Bytes(msg.begin(), msg.begin() + sent), f.payload);
                EXPECT_TRUE(f.crc_ok);
                if (last_pid != 99) {
                    EXPECT_EQ((last_pid + 1) % 4, f.pid);
                }
                last_pid = f.pid;
                EXPECT_EQ(Bytes(msg.begin(), msg.begin() + sent), air()[0].bytes);
            }
        }
    }
}

TEST_F(Hs6200Test, ShortAddressIsNeverReadPastTheCallersBytes)
{
    // Three bytes given: the address counts as 4 long; the fourth is 0.
    const uint8_t three[3] = {0x81, 0x82, 0x83};
    // The vector holds exactly three bytes, so a fourth one read from it would lie past its end.
    set_hs_address(Bytes(three, three + 3), true);
    const uint8_t msg[2] = {1, 2};
    HS6200_WritePayload(msg, 2);
    Hs6200Frame f;
    ASSERT_TRUE(decode_hs6200(one_frame(), 4, true, &f));
    EXPECT_EQ((Bytes{0x81, 0x82, 0x83, 0x00}), f.address);
    EXPECT_TRUE(f.crc_ok);
}

TEST_F(Hs6200Test, DecodersCatchEveryFlippedBit)
{
    // Flipping any bit that carries address, data or CRC must fail the
    // decoders' CRC check (or their framing), or the round trips prove nothing.
    const uint8_t msg[4] = {0x12, 0x34, 0x56, 0x78};
    // Flips one bit at a time, most significant first: bit 9 is mask 0x40 of byte 1. The padding
    // bits at the tail are left out, since changing them alters nothing that is sent as data.
    auto flips = [](const Bytes &frame, size_t unused_tail_bits, auto &&rejects) {
        for (size_t bit = 0; bit + unused_tail_bits < frame.size() * 8; bit++) {
            Bytes bad = frame;
            bad[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            EXPECT_TRUE(rejects(bad)) << "bit " << bit;
        }
    };
    set_address({1, 2, 3, 4, 5}, true, true);
    XN297_WritePayload(msg, 4);
    flips(one_frame(), 0, [](const Bytes &bad) {
        Xn297Frame f;
        return !decode_xn297(bad, 5, true, true, &f) || !f.crc_ok;
    });
    XN297_WriteEnhancedPayload(msg, 4, 0, 0x4321);
    // 10 control, 32 payload and 16 CRC bits make 58, which fills two bits of the last byte and
    // leaves 6 unused. The standard frame above ends on a byte boundary.
    flips(one_frame(), 6, [](const Bytes &bad) {
        Xn297Frame f;
        return !decode_xn297_enhanced(bad, 5, true, 0x4321, &f) || !f.crc_ok;
    });
    set_hs_address({9, 8, 7, 6, 5}, true);
    HS6200_WritePayload(msg, 4);
    const Bytes hs = one_frame();
    // Address and guard bytes are outside the HS6200 CRC (the address seeds
    // it): a receiver matches them on their own.
    flips(hs, 7, [](const Bytes &bad) {
        Hs6200Frame f;
        return !decode_hs6200(bad, 5, true, &f) || !f.crc_ok || !f.guards_ok ||
               f.address != Bytes{9, 8, 7, 6, 5};
    });
}

}  // namespace
