#pragma once
// The start-up unit is built now: this name only forwards to it.
#include "hl_init.h"
