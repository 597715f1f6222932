// Hooks the framework calls up into the application. APP_update, the wizard's frame, lives with
// the wizard engine.
#include "app_hooks.h"

void function_key(int) {}
