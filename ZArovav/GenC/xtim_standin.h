#pragma once
// The frame clock is built now: this name only forwards to it.
#include "xtim.h"
