#pragma once
// The statistics registry is built now: this name only forwards to it.
#include "UTL_stats.h"
