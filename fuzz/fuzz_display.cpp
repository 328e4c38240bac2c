// media/config.ini over arbitrary bytes: every font id and box style read
// stays one the toolkit knows and the padding stays zero. The same bytes
// are then printed as text, at a position taken from them, and a rectangle
// there is blanked.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "config/display.h"
#include "display/lcd.h"
#include "fuzz/fuzz_common.h"

namespace {

bool valid_style(const LabelDesc &d, bool is_default)
{
    bool font_ok = d.font == 0 || d.font == FONT_NORMAL || d.font == FONT_BIG || (is_default && d.font == 7);
    return font_ok && d.style <= LABEL_INVERTED && !d.pad_[0] && !d.pad_[1] && !d.pad_[2] && !d.pad2_;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_enter_workdir();
    mkdir("media", 0755);
    fuzz_write_file("media/config.ini", data, size);
    CONFIG_ReadDisplay();
    // The styles are the record's first 21 descriptors.
    for (int i = 0; i < NUM_LABEL_STYLES; i++) {
        LabelDesc d;
        memcpy(&d, reinterpret_cast<const uint8_t *>(&Display) + i * sizeof(d), sizeof(d));
        if (!valid_style(d, i == 0))
            abort();
    }
    if (Display.keyboard.font > FONT_BIG || Display.listbox.font > FONT_BIG || Display.flags & ~0x83u)
        abort();

    _lcd_init();
    LCD_SetFont(size ? data[0] % 3 : 0);
    LCD_SetFontColor(0xFFFF);
    int x = size > 1 ? static_cast<int8_t>(data[1]) : 0, y = size > 2 ? static_cast<int8_t>(data[2]) : 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    LCD_PrintStringXY(x, y, text.c_str());
    LCD_FillRect(static_cast<uint16_t>(x), static_cast<uint16_t>(y), 30, 14, 0);
    return 0;
}
