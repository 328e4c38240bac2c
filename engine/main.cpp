// The firmware's start-up and main loop, and the place where the layers are
// wired to each other: MAIN_Run hands the clock its 5 ms work, the close box
// its save, and (through PAGE_Init) the lower layers the pages' dialogs.
//
// A stick key to the packet on the air:
//   platform/fltk/window.cpp (or platform/sim/host_sim.cpp for a script's
//     `down`) passes the key to EMU_KeyDown, platform/emu.cpp, which moves
//     the stick's counter; CHAN_ReadInput reads it back on the ±10000 scale.
//   platform/clock.cpp: every 5 ms ALARMhandler runs medium_priority_cb
//     (below), which runs MIXER_CalcChannels, engine/mixer.cpp: the inputs
//     through the model's mixers (engine/curves.cpp) into Channels[].
//   The protocol's timer callback, also from ALARMhandler, e.g.
//     protocol/dsm2_cyrf6936.cpp, reads Channels[] (scale_channel,
//     protocol/protocol.cpp) into its packet and hands it to its chip driver,
//     protocol/chips/cyrf6936.cpp, whose SPI exchanges go between PROTO_CS_LO
//     and PROTO_CS_HI (protocol/protocol.cpp) through platform/stubs.cpp to
//     the backend (platform/sim/radio_capture.cpp shows them as `spi` and
//     `air`).
//
// A menu key to the file saved at power-off:
//   EMU_KeyDown, platform/emu.cpp, sets the button's bit; EventLoop (below)
//     runs BUTTON_Handler, engine/buttons.cpp, which reads ScanButtons and
//     calls the registered handlers: first the page framework's
//     (pages/pages.cpp: quick pages, the page's own key callback), then the
//     toolkit's (gui/gui.cpp: selection, text selectors).
//   A widget's callback in the page (e.g. pages/main_config.cpp) changes the
//     global Model (config/model.h).
//   The power key: PWR_CheckPowerSwitch in EventLoop, then
//     MAIN_SaveForPowerOff (below): PAGE_Test ends a range test, then
//     CONFIG_SaveIfNeeded, config/model_file.cpp, compares the model's
//     checksum with the saved one and writes the text of the record through
//     CONFIG_WriteFileAtomically, config/file_writer.cpp (a new file renamed
//     over the old); tx.ini likewise (config/tx.cpp).
#include "engine/main.h"

#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/model_file.h"
#include "config/tx.h"
#include "config/tx_file.h"
#include "display/lcd.h"
#include "engine/autodimmer.h"
#include "engine/battery.h"
#include "engine/buttons.h"
#include "engine/inputs.h"
#include "engine/misc.h"
#include "engine/mixer.h"
#include "engine/model_load.h"
#include "engine/music.h"
#include "engine/power_off.h"
#include "engine/timer.h"
#include "gui/gui.h"
#include "pages/pages.h"
#include "platform/clock.h"
#include "platform/emu.h"
#include "platform/sound.h"
#include "platform/stubs.h"
#include "protocol/protocol.h"
#include "telemetry/telemetry.h"

namespace {

constexpr uint32_t SHUTDOWN_TUNE_MS = 700;

bool video_on;
// Outside the accepted range 1..7, so the first valid standard read is sent to the hardware.
uint8_t video_standard = 254;

void wait_ms(uint32_t ms)
{
    uint32_t start = CLOCK_getms();
    while (!CLOCK_IsDue(CLOCK_getms(), start + ms))
        CLOCK_WaitTick();
}

// Passes of the 5 ms tick, counted for the long-run checks.
uint32_t tick_mixer_passes;

}  // namespace

void Init()
{
    PWR_Init();
    CLOCK_Init();
    UART_Initialize();
    Initialize_ButtonMatrix();
    BUTTON_Init();
    SPIFlash_Init();
    LCD_Init();
    CHAN_Init();
    SPITouch_Init();
    SOUND_Init();
    BACKLIGHT_Init();
    BACKLIGHT_Brightness(1);
    AUTODIMMER_Init();
    SPI_FlashBlockWriteEnable(1);
    PPMin_TIM_Init();
}

void MAIN_Run()
{
    Init();
    EMU_SetCloseSave(CONFIG_SaveIfNeeded);
    if (PWR_CheckPowerSwitch())
        PWR_Shutdown();
    LCD_Clear(0);
    if ((ScanButtons() & BUTTON_Mask(BUT_ENTER)) || !FS_Mount(nullptr, "")) {
        LCD_DrawUSBLogo(24, 12);
        USB_Connect();
        LCD_Clear(0);
        FS_Mount(nullptr, "");
    }
    CONFIG_LoadTx();
    SPI_ProtoInit();
    CONFIG_ReadDisplay();
    CONFIG_ReadModel(CONFIG_GetCurrentModel());
    CONFIG_ReadLang(Transmitter.language);

    BACKLIGHT_Brightness(Transmitter.brightness);
    LCD_Contrast(Transmitter.contrast);
    LCD_SetFont(Display.Default.font);
    LCD_SetFontColor(Display.Default.font_color);

    MUSIC_Play(MUSIC_STARTUP);

    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();
    CLOCK_StartWatchdog();

    priority_ready = 0;
    CLOCK_SetMediumPriorityWork(medium_priority_cb);
    CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
    CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
    // By the first 100 ms tick the mixer has run about twenty times and
    // the channels hold valid values.
    while (!(priority_ready & LOW_PRIORITY_MSK))
        CLOCK_WaitTick();

    PROTOCOL_InitModules();
    GUI_DrawScreen();

    for (;;) {
        if (priority_ready)
            EventLoop();
        PWR_Sleep();
    }
}

void EventLoop()
{
    CLOCK_ResetWatchdog();
    priority_ready.fetch_and(static_cast<uint8_t>(~MEDIUM_PRIORITY_MSK));

    if (PWR_CheckPowerSwitch()) {
        int status = MAIN_SaveForPowerOff();
        if (Transmitter.music_shutdown) {
            MUSIC_Play(MUSIC_SHUTDOWN);
            wait_ms(SHUTDOWN_TUNE_MS);
        }
        PWR_Shutdown(status);
    }

    BUTTON_Handler();
    TOUCH_Handler();
    int32_t moved_value;
    if (unsigned moved = INPUT_CheckChanges(&moved_value))
        GUI_HandleInput(moved, moved_value);

    if (priority_ready & LOW_PRIORITY_MSK) {
        priority_ready.fetch_and(static_cast<uint8_t>(~LOW_PRIORITY_MSK));
        PAGE_Event();
        PROTOCOL_CheckDialogs();
        TIMER_Update();
        TELEMETRY_Alarm();
        BATTERY_Check();
        PAGE_ShowPendingWarning();
        AUTODIMMER_Update();
        VIDEO_Update();
        GUI_RefreshScreen();
    }
}

int MAIN_SaveForPowerOff()
{
    if (CONFIG_TxLoaded() && !(BATTERY_Check() & BATTERY_CRITICAL)) {
        PAGE_Test();
        if (!CONFIG_SaveIfNeeded())
            return PWR_EXIT_SAVE_FAILED;
    }
    return 0;
}

void VIDEO_Update()
{
    bool state = MIXER_SourceAsBoolean(Model.videosrc) != 0;
    // The channel, contrast and brightness are sent only when video turns on; editing them while
    // it is on sends nothing from here.
    if (state != video_on) {
        VIDEO_Enable(state);
        video_on = state;
        if (state) {
            VIDEO_SetChannel(Model.videoch);
            VIDEO_Contrast(Model.video_contrast);
            VIDEO_Brightness(Model.video_brightness);
        }
    }
    if (video_on) {
        uint8_t standard = VIDEO_GetStandard();
        if (standard >= 1 && standard <= 7 && standard != video_standard) {
            video_standard = standard;
            VIDEO_SetStandard(standard);
        }
        AUTODIMMER_Check();
    }
}

void TOUCH_Handler() {}

void medium_priority_cb()
{
    MIXER_CalcChannels();
    tick_mixer_passes++;
}

uint32_t MAIN_TickMixerPasses()
{
    return tick_mixer_passes;
}
