// STAND-IN: the start-up panel, replaced by the application-shell issue (hl_init).
#pragma once
#include <string>

#include "wins_standin.h"
#include "xtim_standin.h"

// Writes message on the start-up panel (only while it is up). Main thread.
void MACIBM_show_init(const std::string& message, float* progress);
// What the stand-in panel last showed (tests).
extern std::string show_init_last;
