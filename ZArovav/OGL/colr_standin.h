#pragma once
// The palette is built now: this name only forwards to it.
#include "colr.h"
