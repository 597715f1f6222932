#pragma once
// The file views are built now: this name only forwards to them.
#include "UTL_resources.h"
#include "xmap.h"
