// A small screen of toolkit widgets shown until the page framework draws
// real pages: the first four channels as trim indicators, a value
// selector and a button that resets it.
#pragma once

void PAGE_DemoInit();
// Every 100 ms: the indicators of channels that moved are redrawn.
void PAGE_DemoEvent();
