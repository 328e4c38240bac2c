// Languages: this build carries only its own texts.
#pragma once

void CONFIG_ReadLang(unsigned language);
