// The character-cell screen: 24 x 12 cells of 12 x 18 pixels over the
// window's 288 x 216 image.
#pragma once
#include <cstdint>

void _lcd_init();
void LCD_Clear(unsigned colour);
// Writes one pixel at the drawing cursor and advances it (see LCD_DrawStart).
void LCD_DrawPixel(unsigned colour);
void LCD_SetFont(unsigned font);
void LCD_SetFontColor(uint16_t colour);
void LCD_DrawUSBLogo(int w, int h);
