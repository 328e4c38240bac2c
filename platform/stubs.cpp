/*
 * Gives the firmware its board operations on a desktop: calls with no counterpart do nothing or
 * return a fixed result, while the radio, USB and PPM calls hand their arguments to the HOST_
 * backend. The directory listing, clock offset, battery voltage and backlight level live in
 * file-scope variables with no lock around them. Module pins and the serial number work on the
 * global Transmitter instead. FS_Mount has to succeed before relative file paths resolve inside
 * the emulated file system, because it changes the working directory of the whole process.
 */
#include "platform/stubs.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "config/tx.h"
#include "engine/misc.h"
#include "platform/host.h"
#include "protocol/protocol.h"

namespace {

constexpr char TX_NAME[] = "KORAX-T5-QS-Emu";
constexpr int SERIAL_LEN = 12;
constexpr uint8_t DEFAULT_SERIAL[SERIAL_LEN] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
                                                0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
constexpr uint32_t RTC_EPOCH_2012 = 1325376000u;
constexpr uint32_t FULL_BATTERY_MV = 7600;
constexpr unsigned MAX_BACKLIGHT = 10;

DIR *open_dir;
uint32_t rtc_base;
const char bootloader_strings[2][80] = {"", "KORAX-T5-QS-Emu"};
uint32_t battery_mv = FULL_BATTERY_MV;
unsigned backlight_level;

}  // namespace

// Returns 1 on success and 0 on failure. FILESYSTEM_ROOT is a relative path, so the result depends
// on the directory the process is in when this is called.
int FS_Mount(void *, const char *)
{
    return chdir(FILESYSTEM_ROOT) == 0 ? 1 : 0;
}

int FS_OpenDir(const char *path)
{
    // There is a single listing at a time: opening another directory ends the previous one, and
    // its handle is closed here so that it does not leak.
    if (open_dir)
        closedir(open_dir);
    open_dir = opendir(path);
    return open_dir ? 1 : 0;
}

int FS_ReadDir(char *name)
{
    if (!open_dir)
        return 0;
    // A null entry means the end of the listing or a read error; both give 0, so a caller's loop
    // ends either way.
    struct dirent *entry = readdir(open_dir);
    if (!entry)
        return 0;
    // 13 bytes hold an 8.3 name, 8 + 1 + 3 characters, and its terminator. Longer names are cut to
    // 12 characters. Nothing is filtered, so "." and ".." reach the caller too.
    strlcpy(name, entry->d_name, 13);
    return 1;
}

void FS_CloseDir()
{
    if (open_dir)
        closedir(open_dir);
    // Clearing the handle makes a second close harmless and lets FS_ReadDir answer 0 after it.
    open_dir = nullptr;
}

void fempty(FILE *file)
{
    // Buffered bytes must reach the file before its length is measured; written later, they would
    // also land on top of the zeroed content.
    fflush(file);
    int fd = fileno(file);
    off_t len = lseek(fd, 0, SEEK_END);
    // Keep the length, zero the content: truncate, then extend again.
    if (len > 0 && ftruncate(fd, 0) == 0) {
        // Should the extension fail the file stays empty, which the rewrite
        // that follows makes up for.
        int extended = ftruncate(fd, len);
        (void)extended;
    }
    // The length was measured by moving the descriptor to the end, so the stream is put back to
    // the start for the caller's next write.
    fseek(file, 0, SEEK_SET);
}

char *TxName(char *dst, int len)
{
    if (len <= 0)
        return dst;
    // At most 11 characters are copied, whatever the buffer size: with len 12 or more the result
    // is "KORAX-T5-QS", with len 5 it is "KORA". The returned pointer is at the terminator, so a
    // caller can append there.
    int n = (len < SERIAL_LEN ? len : SERIAL_LEN) - 1;
    memcpy(dst, TX_NAME, static_cast<size_t>(n));
    dst[n] = 0;
    return dst + n;
}

// Writes at most 12 bytes and returns how many were written, 0 for a length of zero or less. A
// txid of 0 selects the default serial; any other txid is stirred into a generator that starts
// from a constant, so no clock or other outside source enters the result.
int MCU_SerialNumber(uint8_t *dst, int len)
{
    int n = len < SERIAL_LEN ? len : SERIAL_LEN;
    if (n <= 0)
        return 0;
    if (Transmitter.txid == 0) {
        memcpy(dst, DEFAULT_SERIAL, static_cast<size_t>(n));
        return n;
    }
    uint32_t state = 0x4D3AB5D0u;
    for (int i = 0; i < 4; i++)
        rand32_r(&state, static_cast<uint8_t>(Transmitter.txid >> (8 * i)));
    uint8_t serial[SERIAL_LEN];
    rand32_r(&state, 0);
    for (int word = 0; word < 3; word++) {
        uint32_t v = rand32_r(&state, 0);
        // Each 32-bit word is stored low byte first by shifting, which keeps the serial
        // independent of the host's byte order.
        for (int b = 0; b < 4; b++)
            serial[word * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    memcpy(dst, serial, static_cast<size_t>(n));
    return n;
}

void MCU_InitModules()
{
    for (mcu_pin &p : Transmitter.module_enable)
        p = {0, 0};
    Transmitter.module_enable[0] = {PORT_B, 1u << 12};
    Transmitter.module_poweramp = 1;
}

// Parses "None" or a port letter with a number: "B12" gives port B and pin 1 << 12 = 0x1000, "S1A"
// gives port F and pin 0x1A. The record is written only after its text has passed the checks, so
// rejected text leaves it as it was.
int MCU_SetPin(mcu_pin *record, const char *text)
{
    if (strcasecmp(text, "None") == 0) {
        record->port = 0;
        record->pin = 0;
    } else {
        static constexpr struct {
            char letter;
            uint32_t port;
        } ports[] = {{'A', PORT_A}, {'B', PORT_B}, {'C', PORT_C}, {'D', PORT_D},
                     {'E', PORT_E}, {'F', PORT_F}, {'S', PORT_F}, {'G', PORT_G}};
        // Clearing bit 5 turns a lower-case ASCII letter into upper case, so "b12" and "B12" are
        // the same pin.
        char letter = static_cast<char>(text[0] & ~0x20);
        uint32_t port = 0;
        for (const auto &p : ports) {
            if (p.letter == letter && text[0])
                port = p.port;
        }
        if (!port)
            return 0;
        const char *digits = text + 1;
        char *end;
        if (port == PORT_F) {
            // A hexadecimal switch address that must fit 32 bits.
            if (!*digits)
                return 0;
            unsigned long long v = strtoull(digits, &end, 16);
            if (*end || v > 0xFFFFFFFFull || *digits == '-' || *digits == '+')
                return 0;
            record->port = port;
            record->pin = static_cast<uint32_t>(v);
        } else {
            // Only the digits 0..15 name a pin.
            if (digits[0] < '0' || digits[0] > '9')
                return 0;
            unsigned long v = strtoul(digits, &end, 10);
            if (*end || v > 15)
                return 0;
            record->port = port;
            record->pin = 1u << v;
        }
    }
    // The result is 1 only for one of the first four module_enable entries; another record still
    // receives the parsed pin, but the answer is 0.
    for (int i = 0; i < 4; i++) {
        if (record == &Transmitter.module_enable[i])
            return 1;
    }
    return 0;
}

// Names a pin only when its mask has exactly one of bits 0 to 15 set. The buffer needs 4 bytes,
// for example "B12" and its terminator. For "None" a literal is returned and the buffer stays
// untouched, so callers must use the returned pointer.
const char *MCU_GetPinName(char *out, const mcu_pin *record)
{
    static constexpr struct {
        uint32_t port;
        char letter;
    } ports[] = {{PORT_A, 'A'}, {PORT_B, 'B'}, {PORT_C, 'C'}, {PORT_D, 'D'},
                 {PORT_E, 'E'}, {PORT_F, 'F'}, {PORT_G, 'G'}};
    for (const auto &p : ports) {
        if (p.port != record->port)
            continue;
        for (int n = 0; n < 16; n++) {
            if (record->pin == 1u << n) {
                out[0] = p.letter;
                if (n >= 10) {
                    out[1] = '1';
                    out[2] = static_cast<char>('0' + n - 10);
                    out[3] = 0;
                } else {
                    out[1] = static_cast<char>('0' + n);
                    out[2] = 0;
                }
                return out;
            }
        }
    }
    return "None";
}

uint32_t PWR_ReadVoltage()
{
    return battery_mv;
}

void EMU_SetBatteryVoltage(uint32_t millivolts)
{
    battery_mv = millivolts;
}

void PWR_JumpToProgrammer() {}

uint32_t SPIFlash_ReadID()
{
    return 0x12345678;
}

void SPIFlash_Init() {}
void SPI_FlashBlockWriteEnable(unsigned) {}

const char *BOOTLOADER_Read(int which)
{
    return which ? bootloader_strings[0] : bootloader_strings[1];
}

void RTC_Init()
{
    rtc_base = RTC_EPOCH_2012;
}

uint32_t RTC_GetValue()
{
    // The clock is kept as an offset from host time, so it advances without a timer. Setting 100
    // when the host reads 1700000000 stores 1699999900; ten seconds later this returns 110.
    return static_cast<uint32_t>(HOST_UnixSeconds()) - rtc_base;
}

void RTC_SetValue(uint32_t value)
{
    rtc_base = static_cast<uint32_t>(HOST_UnixSeconds()) - value;
}

void UART_Initialize() {}
void Initialize_ButtonMatrix() {}
void BACKLIGHT_Init() {}
void BACKLIGHT_Brightness(unsigned brightness)
{
    backlight_level = brightness < MAX_BACKLIGHT ? brightness : MAX_BACKLIGHT;
}

unsigned EMU_BacklightLevel()
{
    return backlight_level;
}
void LCD_Contrast(unsigned) {}
void VIBRATINGMOTOR_Init() {}
void VIBRATINGMOTOR_Start() {}
void VIBRATINGMOTOR_Stop() {}

uint8_t VIDEO_GetStandard()
{
    return 254;
}

uint8_t VIDEO_SetStandard(uint8_t standard)
{
    return standard;
}

void VIDEO_SetChannel(int) {}
void VIDEO_Enable(int) {}
void VIDEO_Brightness(int) {}
void VIDEO_Contrast(int) {}

void USB_Enable(unsigned, unsigned) {}
void USB_Disable() {}
void HID_Enable() {}
void HID_Disable() {}

int HID_Write(const int8_t *data, int len)
{
    if (data && len > 0)
        HOST_UsbReport(reinterpret_cast<const uint8_t *>(data), static_cast<unsigned>(len));
    // The length is returned even when the data is null and nothing was forwarded.
    return len;
}

void _usleep(uint32_t us)
{
    HOST_DelayMicroseconds(us);
}

uint8_t PROTOSPI_xfer(uint8_t byte)
{
    return HOST_RadioExchange(byte);
}

uint8_t PROTOSPI_read3wire()
{
    return HOST_RadioRead3Wire();
}

void SPI_ProtoSelect(int module)
{
    HOST_RadioSelect(module);
}

void SPI_ProtoDeselect(int module)
{
    HOST_RadioDeselect(module);
}

void SPI_ProtoReportPacket(int module, unsigned channel, const uint8_t *payload, unsigned len)
{
    HOST_RadioPacket(module, channel, payload, len);
}

bool SPI_ProtoReceiverAnswers()
{
    return HOST_RadioReceiverAnswers();
}

void SPI_ProtoInit() {}
void SPI_AVRProgramInit() {}

int SPI_ConfigSwitch(unsigned, unsigned)
{
    return 1;
}

int SPI_ProtoGetPinConfig(int, int)
{
    return 0;
}

int A7105_Reset()
{
    HOST_RadioReset(MODULE_A7105);
    return 1;
}

int CC2500_Reset()
{
    HOST_RadioReset(MODULE_CC2500);
    return 1;
}

int CYRF_Reset()
{
    HOST_RadioReset(MODULE_CYRF6936);
    return 1;
}

void PWM_Initialize() {}
void PWM_Stop() {}

void PPM_Enable(unsigned, volatile uint16_t *pulses)
{
    // Nothing leaves the desktop; the backend walks the list as the
    // hardware would (the headless one records it).
    if (pulses)
        HOST_PpmPulses(pulses);
}

void PPMin_TIM_Init() {}
void PPMin_Start() {}
void PPMin_Stop() {}
