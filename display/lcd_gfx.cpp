// The toolkit's graphic primitives on the character overlay, which shows
// glyphs only: strokes and pictures draw nothing, a filled rectangle blanks
// its cells, and the USB notice is text.
#include "display/lcd.h"
#include "platform/emu.h"

void LCD_DrawFastVLine(uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawFastHLine(uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawDashedHLine(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawDashedVLine(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawLine(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawRect(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawRoundRect(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_FillRoundRect(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawCircle(uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_FillCircle(uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawTriangle(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_FillTriangle(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {}
void LCD_DrawImageFromFile(uint16_t, uint16_t, const char *) {}
void LCD_DrawWindowedImageFromFile(uint16_t, uint16_t, const char *, uint16_t, uint16_t, uint16_t, uint16_t)
{
}
void LCD_DrawRLE(const uint8_t *, unsigned, uint16_t) {}

uint8_t LCD_ImageIsTransparent(const char *)
{
    return 0;
}

uint8_t LCD_ImageDimensions(const char *, uint16_t *w, uint16_t *h)
{
    *w = 0;
    *h = 0;
    return 1;
}

// Spaces of the current font, one per glyph block, so the big font rounds
// an odd width or height up to whole blocks.
void LCD_FillRect(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint16_t)
{
    int zoom = cur_str.font.zoom;
    if (zoom == 0)
        return;
    for (int r = 0; r < h; r += zoom) {
        LCD_SetXY(x, y + r);
        for (int c = 0; c < w; c += zoom)
            LCD_PrintChar(' ');
    }
}

void LCD_DrawUSBLogo(int w, int h)
{
    static constexpr char logo[] = "Tavrolin\n   USB";
    LCD_SetFont(FONT_BIG);
    LCD_SetFontColor(0xFFFF);
    uint16_t text_w, text_h;
    LCD_GetStringDimensions(logo, &text_w, &text_h);
    LCD_PrintStringXY((w - text_w) / 2, h / 2 - 1, logo);
    // Nothing else refreshes the screen while the transmitter waits in USB
    // mode, so show the notice now.
    LCD_ForceUpdate();
}
