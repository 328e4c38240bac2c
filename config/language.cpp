/*
 * Both calls are empty and change nothing, whatever their argument.
 */
#include "config/language.h"

void CONFIG_ReadLang(unsigned) {}
void CONFIG_EnableLanguage(int) {}
