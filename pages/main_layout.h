// Where the main page's layout elements lie on the screen (their format in
// the model is config/layout.h).
#pragma once
#include <cstdint>

#include "config/layout.h"

// Default size of an element of `kind` in cells (0 x 0 for an unknown kind).
void GetElementSize(unsigned kind, int32_t *w, int32_t *h);
// Where element `e` lies on the screen; false for an empty slot or an
// unknown kind. A model icon has no picture on this screen: 0 x 0.
bool GetWidgetLoc(const elem &e, int32_t *x, int32_t *y, int32_t *w, int32_t *h);
// The kind standing for the group of `kind`: big boxes are small boxes,
// H-trims V-trims.
unsigned MAINPAGE_KindGroup(unsigned kind);
// The next used slot from `start` whose kind is `kind` (small and big boxes
// count alike, so do the two trims); -1 when there is none.
int MAINPAGE_FindNextElem(unsigned kind, int start);
