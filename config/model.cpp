#include "config/model.h"

#include <cstring>
#include <iterator>

#include "config/tx.h"
#include "engine/misc.h"
#include "platform/printf.h"

ModelRecord Model;

namespace {

constexpr const char NOICON[] = "media/noicon.bmp";
constexpr const char *default_icons[] = {"modelico/heli.bmp", "modelico/plane.bmp", "modelico/multi.bmp"};

}  // namespace

bool CONFIG_IsPlainFileName(const char *name, size_t size)
{
    size_t len = strlen(name);
    if (len == 0 || len >= size || name[0] == '.' || strstr(name, ".."))
        return false;
    for (const char *p = name; *p; p++) {
        if (*p == '/' || *p == '\\' || static_cast<unsigned char>(*p) < ' ')
            return false;
    }
    return true;
}

int CONFIG_GetCurrentModel()
{
    return Transmitter.current_model;
}

const char *CONFIG_GetIcon(unsigned type)
{
    return default_icons[type < std::size(default_icons) ? type : MODELTYPE_HELI];
}

const char *CONFIG_GetCurrentIcon()
{
    if (!Model.icon[0])
        return CONFIG_GetIcon(Model.type);
    // The field is always terminated: CONFIG_ParseIconName fills it.
    return fexists(Model.icon) ? Model.icon : NOICON;
}

int CONFIG_ParseIconName(char *dest, const char *file_name)
{
    // The 24-byte field less the 9 characters of "modelico/" leaves 15, so a name of up to 14
    // characters fits with its terminator.
    if (!CONFIG_IsPlainFileName(file_name, sizeof Model.icon - (sizeof MODEL_ICON_DIR - 1)))
        return 0;
    tfp_snprintf(dest, sizeof Model.icon, "%s%s", MODEL_ICON_DIR, file_name);
    return 1;
}

unsigned CONFIG_ParseModelType(const char *name)
{
    int type = CONFIG_FindName(MODEL_TYPE_NAMES, name);
    return type < 0 ? MODELTYPE_HELI : static_cast<unsigned>(type);
}
