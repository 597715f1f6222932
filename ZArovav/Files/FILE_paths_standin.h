#pragma once
// The path rules are built now: this name only forwards to them.
#include "FILE_paths.h"
