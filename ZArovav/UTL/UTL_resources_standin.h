#pragma once
// Built-in resources are built now: this name only forwards to them.
#include "UTL_resources.h"
