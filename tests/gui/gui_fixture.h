// A clean toolkit on a blank screen, the navigation keys driven through
// the real button chain on virtual time, and the text screen read back.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "config/display.h"
#include "display/lcd.h"
#include "engine/buttons.h"
#include "gui/gui_internal.h"
#include "platform/emu.h"
#include "platform/sim/sim.h"

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SIM_Reset(1000);
        EMU_Reset();
        _lcd_init();
        Display = {};
        Display.Default.font = FONT_NORMAL;
        LCD_SetFont(FONT_NORMAL);
        LCD_SetFontColor(0xFFFF);
        GUI_HandleModalButtons(0);
        objDIALOG = nullptr;
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(nullptr);
        GUI_HandleButtons(1);
        BUTTON_Handler();  // forget keys held by an earlier test
        GUI_DrawScreen();  // also forgets a dialog drawn by an earlier test
    }
    void TearDown() override
    {
        GUI_HandleModalButtons(0);
        objDIALOG = nullptr;
        GUI_RemoveAllObjects();
        GUI_HandleButtons(0);
    }

    // Row y of the text screen, one character a cell.
    static std::string row(int y, int x = 0, int w = LCD_COLUMNS)
    {
        std::string s;
        for (int i = x; i < x + w; i++) {
            const LcdCell *cell = LCD_GetCell(i, y);
            s += cell && cell->code < 128 ? static_cast<char>(cell->code) : '?';
        }
        return s;
    }
    static char cell(int x, int y) { return row(y, x, 1)[0]; }
    // Fills the screen with `c`, so that erased cells show.
    static void fill_screen(char c)
    {
        std::string line(LCD_COLUMNS, c);
        for (int y = 0; y < LCD_ROWS; y++)
            LCD_PrintStringXY(0, y, line.c_str());
    }

    static int key_code(unsigned button)
    {
        switch (button) {
        case BUT_LEFT: return EMU_KEY_LEFT;
        case BUT_RIGHT: return EMU_KEY_RIGHT;
        case BUT_UP: return EMU_KEY_UP;
        case BUT_DOWN: return EMU_KEY_DOWN;
        case BUT_ENTER: return EMU_KEY_RETURN;
        default: return EMU_KEY_ESCAPE;
        }
    }
    static void run(uint32_t ms)
    {
        for (uint32_t i = 0; i < ms; i++) {
            SIM_Step();
            BUTTON_Handler();
        }
    }
    static void down(unsigned button)
    {
        EMU_KeyDown({0, key_code(button), false});
        BUTTON_Handler();
    }
    static void up(unsigned button)
    {
        EMU_KeyUp({0, key_code(button), false});
        BUTTON_Handler();
    }
    // A short press and release.
    static void key(unsigned button)
    {
        down(button);
        run(50);
        up(button);
    }
};
