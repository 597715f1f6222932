#pragma once
// The sub-windows are built now: this name only forwards to them.
#include "wins.h"
