// Board-support operations of the transmitter. Most are stubs with fixed
// results on the desktop; the file-system root, directory listing, names,
// serial number, real-time clock and radio-module pins carry behaviour.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/pins.h"

#define FILESYSTEM_ROOT "filesystem/koraxt5-QS"

int FS_Mount(void *part, const char *drive);
int FS_OpenDir(const char *path);
int FS_ReadDir(char *name);  // name: 13 bytes
void FS_CloseDir();
void fempty(FILE *file);

char *TxName(char *dst, int len);
int MCU_SerialNumber(uint8_t *dst, int len);
void MCU_InitModules();
int MCU_SetPin(mcu_pin *record, const char *text);
const char *MCU_GetPinName(char *out, const mcu_pin *record);

uint32_t PWR_ReadVoltage();
// The emulated battery: PWR_ReadVoltage reports this (7600 mV at start).
void EMU_SetBatteryVoltage(uint32_t millivolts);
void PWR_JumpToProgrammer();
uint32_t SPIFlash_ReadID();
void SPIFlash_Init();
void SPI_FlashBlockWriteEnable(unsigned enable);
const char *BOOTLOADER_Read(int which);

void RTC_Init();
uint32_t RTC_GetValue();
void RTC_SetValue(uint32_t value);

void UART_Initialize();
void Initialize_ButtonMatrix();
void BACKLIGHT_Init();
// Levels 0..10; larger values give full brightness.
void BACKLIGHT_Brightness(unsigned brightness);
// The emulated backlight's level as last set.
unsigned EMU_BacklightLevel();
void LCD_Contrast(unsigned contrast);
void VIBRATINGMOTOR_Init();
void VIBRATINGMOTOR_Start();
void VIBRATINGMOTOR_Stop();

uint8_t VIDEO_GetStandard();
uint8_t VIDEO_SetStandard(uint8_t standard);
void VIDEO_SetChannel(int channel);
void VIDEO_Enable(int on);
void VIDEO_Brightness(int brightness);
void VIDEO_Contrast(int contrast);

void USB_Enable(unsigned type, unsigned use_interrupt);
void USB_Disable();
void HID_Enable();
void HID_Disable();
int HID_Write(const int8_t *data, int len);

// Waits `us` microseconds in the window; at once on the headless runner.
void _usleep(uint32_t us);

// The radio SPI: one byte exchanged with the selected chip (the byte
// received is returned; no chip is attached, so it is the byte sent), and
// one byte read over the A7105's bidirectional data pin (0).
uint8_t PROTOSPI_xfer(uint8_t byte);
uint8_t PROTOSPI_read3wire();
// Chip-select line of radio module `module` (0..3): select opens an SPI
// exchange, deselect closes it.
void SPI_ProtoSelect(int module);
void SPI_ProtoDeselect(int module);
// A chip driver reports each packet it hands its chip for transmission:
// the rf channel last set on the chip and the payload as the protocol
// built it. Nothing is sent; the headless runner shows it.
void SPI_ProtoReportPacket(int module, unsigned channel, const uint8_t *payload, unsigned len);
// Whether a receiver answers on the air (the emulator's virtual receiver):
// a module's desktop stand-in for received packets stops while it does.
bool SPI_ProtoReceiverAnswers();
void SPI_ProtoInit();
void SPI_AVRProgramInit();
int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low);
int SPI_ProtoGetPinConfig(int module, int state);
// The chips' reset lines: the chip models on the air forget their state;
// 1, the chip answered.
int A7105_Reset();
int CC2500_Reset();
int CYRF_Reset();

void PWM_Initialize();
void PWM_Stop();
void PPM_Enable(unsigned low_time, volatile uint16_t *pulses);
void PPMin_TIM_Init();
void PPMin_Start();
void PPMin_Stop();
