// The page layer's shared text buffer, in a header of its own so that the
// small utilities can fill it without seeing the page framework.
#pragma once

// Shared text buffer in which pages format the texts their labels show.
extern char tempstring[416];
