#include "display/lcd.h"

#include "platform/emu.h"

namespace {
uint16_t font_color;
unsigned current_font;
}  // namespace

void _lcd_init() {}

void LCD_DrawPixel(unsigned colour)
{
    if (gui.x < LCD_WIDTH && gui.y < LCD_HEIGHT) {
        uint8_t *px = &gui.image[gui.y][gui.x * 3];
        px[0] = static_cast<uint8_t>(((colour >> 11) & 0x1F) << 3);
        px[1] = static_cast<uint8_t>(((colour >> 5) & 0x3F) << 2);
        px[2] = static_cast<uint8_t>((colour & 0x1F) << 3);
    }
    gui.x++;
    if (gui.x > gui.xend) {
        gui.x = gui.xstart;
        gui.y = static_cast<uint16_t>(gui.y + gui.dir);
    }
}

void LCD_Clear(unsigned colour)
{
    LCD_DrawStart(0, 0, LCD_WIDTH - 1, LCD_HEIGHT - 1, 0);
    for (int i = 0; i < LCD_WIDTH * LCD_HEIGHT; i++)
        LCD_DrawPixel(colour);
    LCD_DrawStop();
}

void LCD_SetFont(unsigned font)
{
    current_font = font;
}

void LCD_SetFontColor(uint16_t colour)
{
    font_color = colour;
}

void LCD_DrawUSBLogo(int, int) {}
