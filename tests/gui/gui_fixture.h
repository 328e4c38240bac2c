// The toolkit on a blank screen, the navigation keys driven through the
// real button chain on virtual time, and the text screen read back. GuiTest
// presses keys alone; WidgetTest, the fixture of the list, dialog and
// keyboard tests, refreshes after each key as the main loop would.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        Display.keyboard.fg_key1 = Display.keyboard.fg_key2 = Display.keyboard.fg_key3 = 0xFFFF;
        Display.keyboard.bg_key1 = Display.keyboard.bg_key2 = Display.keyboard.bg_key3 = 0xFFFF;
        Display.dialogbody.font_color = 0xFFFF;
        LCD_SetFont(FONT_NORMAL);
        LCD_SetFontColor(0xFFFF);
        reset_toolkit();
        GUI_HandleButtons(1);
        BUTTON_Handler();  // forget keys held by an earlier test
        GUI_DrawScreen();
    }
    void TearDown() override
    {
        reset_toolkit();
        GUI_HandleButtons(0);
    }
    static void reset_toolkit()
    {
        GUI_HandleModalButtons(0);
        objDIALOG = nullptr;
        GUI_RemoveAllObjects();
        GUI_SelectionNotify(nullptr);
    }

    // Row y of the text screen from column x, one character a cell.
    static std::string row(int y, int x = 0, int w = LCD_COLUMNS)
    {
        std::string s;
        for (int i = x; i < x + w; i++) {
            const LcdCell *cell = LCD_GetCell(i, y);
            s += cell && cell->code >= 32 && cell->code < 128 ? static_cast<char>(cell->code) : '?';
        }
        return s;
    }
    static char cell(int x, int y) { return row(y, x, 1)[0]; }
    static std::vector<std::string> screen()
    {
        std::vector<std::string> rows;
        for (int y = 0; y < LCD_ROWS; y++)
            rows.push_back(row(y));
        return rows;
    }
    // Fills the screen with `c`, so that erased cells show.
    static void fill_screen(char c)
    {
        std::string line(LCD_COLUMNS, c);
        uint8_t font = LCD_SetFont(FONT_NORMAL);
        for (int y = 0; y < LCD_ROWS; y++)
            LCD_PrintStringXY(0, y, line.c_str());
        LCD_SetFont(font);
    }
    static void refresh() { GUI_RefreshScreen(); }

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

class WidgetTest : public GuiTest {
protected:
    // A short press and release, then a refresh as the main loop would.
    static void key(unsigned button, int times = 1)
    {
        for (int i = 0; i < times; i++) {
            down(button);
            run(50);
            up(button);
            run(10);
            refresh();
        }
    }
    // A press held for `ms`, then released.
    static void hold(unsigned button, uint32_t ms)
    {
        down(button);
        run(ms);
        up(button);
        run(10);
        refresh();
    }
};
