// Moved to tests/support/; this name stays while branches that include it
// are in flight.
#pragma once
#include "tests/support/fixture_dir.h"
