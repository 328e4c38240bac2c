#include "engine/music.h"

void MUSIC_Play(enum Music) {}
