/*
 * Encodes the emulator's current screen image with libpng, row by row, into a file it creates or
 * overwrites; a failed write can leave a partial file behind.
 */
#include "platform/png.h"

#include <png.h>

#include <cstdio>

#include "platform/emu.h"
#include "platform/emu_state.h"

namespace {

// Runs the libpng calls; libpng reports errors by longjmp, so nothing
// with a destructor may live in this frame.
bool write_png_file(FILE *file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Errors in the libpng calls below jump back here, so both structures are freed in one place;
    // info is still null if its creation failed.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, LCD_WIDTH, LCD_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < LCD_HEIGHT; y++)
        png_write_row(png, gui.image[y]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool PNG_WriteScreen(const char *path)
{
    FILE *file = fopen(path, "wb");
    if (!file)
        return false;
    bool ok = write_png_file(file);
    ok = !ferror(file) && ok;
    // Buffered data may fail to reach the disk until fclose, so its result counts too.
    return fclose(file) == 0 && ok;
}
