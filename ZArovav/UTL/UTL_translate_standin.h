#pragma once
// Translations are built now: this name only forwards to them.
#include "UTL_translate.h"
