// A second screen of toolkit widgets shown until the page framework draws
// real pages: a 30-row list whose first rows open a dialog, the letters
// keyboard, the numeric keyboard and a list box. A long press of Exit on
// the first screen opens it.
#pragma once

// Registers the long press of Exit that opens the list screen.
void PAGE_ListsDemoRegister();
void PAGE_ListsDemoInit();
