/*
 * Records what the firmware sends to its radio chips and other outputs, and hands it out later as
 * structures or text. The HOST_ calls append bytes and then a record to one of two rings: SPI
 * frames in one, packets, pulse trains and USB reports in the other. The SPI calls also forward to
 * an installed chip model, or to the AIR_ functions when none is set, and return the answer to the
 * firmware. Select, exchange and deselect share one open frame, which a take sees only once
 * deselect has committed it.
 */
#include "platform/sim/radio_capture.h"

#include <cstdio>

#include "platform/air/air.h"
#include "platform/host.h"
#include "platform/sim/sim.h"
#include "protocol/protocol.h"

namespace {

// One recorded entry: its bytes live in the stream's byte ring from `start`
// (a running count of bytes ever written) for `len` bytes.
struct Record {
    uint32_t ms;
    int8_t module;
    SimAirKind kind;
    uint8_t channel;
    uint64_t start;
    uint32_t len;
};

// A ring of records over a ring of bytes, both fixed in size. Head and
// read counters run on without wrapping; an entry is still readable while
// neither its record nor any of its bytes has been overwritten.
template <size_t RECORDS, size_t BYTES>
struct Stream {
    Record records[RECORDS];
    uint8_t bytes[BYTES];
    uint64_t record_head;
    uint64_t byte_head;
    uint64_t read;

    // The running count is reduced to a ring position only here, so positions stay comparable
    // after the ring has gone round.
    void put_byte(uint8_t b) { bytes[byte_head++ % BYTES] = b; }

    void commit(const Record &r) { records[record_head++ % RECORDS] = r; }

    bool readable(uint64_t index) const
    {
        // With 32768 records, a head of 32769 means entry 0 has been overwritten by entry 32768,
        // and entry 1 is the oldest left.
        if (index + RECORDS < record_head)
            return false;
        const Record &r = records[index % RECORDS];
        // The first byte of an entry is the first to be overwritten, so checking its start covers
        // the whole entry.
        return r.start + BYTES >= byte_head;
    }

    // Calls `take(record, byte at offset)` for each entry since the last
    // take and returns the number of entries lost.
    template <typename Take>
    uint64_t take(Take &&fn)
    {
        uint64_t first = read;
        // Skips from the oldest untaken entry to the first one still intact; the distance skipped
        // is the loss reported.
        while (first < record_head && !readable(first))
            first++;
        const uint64_t lost = first - read;
        for (uint64_t i = first; i < record_head; i++) {
            const Record &r = records[i % RECORDS];
            fn(r, [this, &r](uint32_t k) { return bytes[(r.start + k) % BYTES]; });
        }
        read = record_head;
        return lost;
    }

    // Skipped entries do not count as lost in the next take.
    void clear() { read = record_head; }
};

// Sized for several virtual minutes of a fast protocol between two takes.
Stream<1u << 17, 1u << 21> spi;
Stream<1u << 15, 1u << 20> air;

// The frame being exchanged: begun at chip select, committed at deselect.
bool frame_open;
Record open_frame;
const SimRadioModel *chip_model;
int selected_module = SIM_NO_MODULE;

void put_hex(std::string &out, uint8_t b)
{
    // Exactly a space, two hex digits and the terminator.
    char text[4];
    snprintf(text, sizeof(text), " %02X", b);
    out += text;
}

const char *module_name(int module)
{
    return module >= 0 && module < MODULE_NONE ? MODULE_NAME[module] : "-";
}

std::string lost_line(uint64_t lost, const char *what)
{
    if (!lost)
        return "";
    char text[64];
    snprintf(text, sizeof(text), "# %llu %s lost\n", static_cast<unsigned long long>(lost), what);
    return text;
}

}  // namespace

void HOST_RadioSelect(int module)
{
    // A select without a deselect in between closes the earlier frame under its own module, so the
    // two do not merge.
    if (frame_open)
        HOST_RadioDeselect(open_frame.module);
    frame_open = true;
    // The start is fixed now, while the length grows with each exchange; the time is that of the
    // select. Kind and channel are fillers that the SPI take ignores.
    open_frame = {SIM_Elapsed(), static_cast<int8_t>(module), SIM_AIR_PACKET, 0, spi.byte_head, 0};
    selected_module = module;
    // An installed model replaces the AIR_ functions altogether: a null callback is skipped, not
    // passed on to them.
    if (chip_model && chip_model->select)
        chip_model->select(module);
    else if (!chip_model)
        AIR_Select(module);
}

void HOST_RadioDeselect(int module)
{
    if (chip_model && chip_model->deselect)
        chip_model->deselect(module);
    else if (!chip_model)
        AIR_Deselect(module);
    // A deselect with no frame open records nothing, though the model or AIR_ side still sees it.
    if (frame_open)
        spi.commit(open_frame);
    frame_open = false;
    selected_module = SIM_NO_MODULE;
}

uint8_t HOST_RadioExchange(uint8_t sent)
{
    spi.put_byte(sent);
    if (frame_open) {
        // put_byte has already advanced the head, hence the start of byte_head - 1 for a lone byte
        // below.
        open_frame.len++;
    } else {
        // A byte outside any frame is a frame of its own.
        spi.commit({SIM_Elapsed(), SIM_NO_MODULE, SIM_AIR_PACKET, 0, spi.byte_head - 1, 1});
    }
    // A model without an exchange callback echoes the byte sent. The capture holds sent bytes,
    // never the answers.
    if (chip_model)
        return chip_model->exchange ? chip_model->exchange(selected_module, sent) : sent;
    return AIR_Exchange(selected_module, sent);
}

uint8_t HOST_RadioRead3Wire()
{
    if (chip_model && chip_model->read3wire)
        return chip_model->read3wire(selected_module);
    // A model without this callback reads as 0. Bytes read this way are not recorded.
    return chip_model ? 0 : AIR_Read3Wire(selected_module);
}

void HOST_RadioPacket(int module, unsigned channel, const uint8_t *payload, unsigned len)
{
    // Taken before the bytes go in, so the record points at the first of them.
    const uint64_t start = air.byte_head;
    for (unsigned i = 0; i < len; i++)
        air.put_byte(payload[i]);
    air.commit({SIM_Elapsed(), static_cast<int8_t>(module), SIM_AIR_PACKET, static_cast<uint8_t>(channel),
                start, len});
    AIR_Transmitted(module, channel, payload, len);
}

void HOST_PpmPulses(const volatile uint16_t *pulses)
{
    const uint64_t start = air.byte_head;
    uint32_t len = 0;
    // A train longer than any protocol sends is cut, so a list without its
    // terminator cannot run away.
    for (const volatile uint16_t *p = pulses; *p && len < 2 * 64; p++, len += 2) {
        // Widths are stored low byte first: 1500 (0x05DC) becomes DC 05, and SIM_TakeAirEntries
        // joins them again as 0xDC | 0x05 << 8. The loop stops at 128 bytes, which is 64 pulses.
        air.put_byte(static_cast<uint8_t>(*p & 0xFF));
        air.put_byte(static_cast<uint8_t>(*p >> 8));
    }
    air.commit({SIM_Elapsed(), SIM_NO_MODULE, SIM_AIR_PPM, 0, start, len});
}

void HOST_UsbReport(const uint8_t *report, unsigned len)
{
    const uint64_t start = air.byte_head;
    for (unsigned i = 0; i < len; i++)
        air.put_byte(report[i]);
    air.commit({SIM_Elapsed(), SIM_NO_MODULE, SIM_AIR_USB, 0, start, len});
}

std::vector<SimSpiFrame> SIM_TakeSpiFrames(uint64_t *lost)
{
    std::vector<SimSpiFrame> frames;
    // The bytes are copied out of the ring, so later recording cannot change a returned frame.
    uint64_t n = spi.take([&frames](const Record &r, auto byte_at) {
        SimSpiFrame f{r.ms, r.module, {}};
        for (uint32_t k = 0; k < r.len; k++)
            f.bytes.push_back(byte_at(k));
        frames.push_back(std::move(f));
    });
    if (lost)
        *lost = n;
    return frames;
}

std::vector<SimAirEntry> SIM_TakeAirEntries(uint64_t *lost)
{
    std::vector<SimAirEntry> entries;
    uint64_t n = air.take([&entries](const Record &r, auto byte_at) {
        SimAirEntry e{r.ms, r.kind, r.module, r.channel, {}, {}};
        if (r.kind == SIM_AIR_PPM) {
            // Steps through whole pairs, the reverse of HOST_PpmPulses.
            for (uint32_t k = 0; k + 1 < r.len; k += 2)
                e.pulses.push_back(static_cast<uint16_t>(byte_at(k) | byte_at(k + 1) << 8));
        } else {
            for (uint32_t k = 0; k < r.len; k++)
                e.bytes.push_back(byte_at(k));
        }
        entries.push_back(std::move(e));
    });
    if (lost)
        *lost = n;
    return entries;
}

std::string SIM_TakeSpiText()
{
    uint64_t lost;
    std::vector<SimSpiFrame> frames = SIM_TakeSpiFrames(&lost);
    std::string out = lost_line(lost, "frames");
    for (const SimSpiFrame &f : frames) {
        // A byte 0A sent at 12 ms with no chip selected prints as "12 - 0A".
        out += std::to_string(f.ms) + " " + module_name(f.module);
        for (uint8_t b : f.bytes)
            put_hex(out, b);
        out += '\n';
    }
    return out;
}

std::string SIM_TakeAirText()
{
    uint64_t lost;
    std::vector<SimAirEntry> entries = SIM_TakeAirEntries(&lost);
    std::string out = lost_line(lost, "entries");
    for (const SimAirEntry &e : entries) {
        out += std::to_string(e.ms);
        switch (e.kind) {
        case SIM_AIR_PACKET:
            out += std::string(" ") + module_name(e.module) + " " + std::to_string(e.channel);
            break;
        case SIM_AIR_PPM: out += " PPM -"; break;
        case SIM_AIR_USB: out += " USBHID -"; break;
        }
        // An entry fills either pulses or bytes, so one of these two loops has nothing to print.
        for (uint16_t w : e.pulses)
            out += " " + std::to_string(w);
        for (uint8_t b : e.bytes)
            put_hex(out, b);
        out += '\n';
    }
    return out;
}

void SIM_ClearRadioCapture()
{
    // Commits the open frame first so that it is forgotten too; otherwise its later deselect would
    // bring back bytes from before the clear. The model or AIR_ side sees this as a deselect.
    if (frame_open)
        HOST_RadioDeselect(open_frame.module);
    spi.clear();
    air.clear();
}

void SIM_SetRadioModel(const SimRadioModel *model)
{
    // Only the pointer is kept, so the model must outlive its use here.
    chip_model = model;
}

void HOST_RadioReset(int module)
{
    AIR_ResetChip(module);
}

bool HOST_RadioReceiverAnswers()
{
    return AIR_GetReceiver() != AIR_RECEIVER_OFF;
}
