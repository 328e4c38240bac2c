#include "config/language.h"

void CONFIG_ReadLang(unsigned) {}
