#pragma once
// The command registry is built now: this name only forwards to it.
#include "cmnd.h"
