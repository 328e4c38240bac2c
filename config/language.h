// Languages: this build carries only its own (English) texts, so loading a
// language and switching translation around file writes do nothing.
#pragma once

void CONFIG_ReadLang(unsigned language);
void CONFIG_EnableLanguage(int enable);
