// The application's menu hook. Its own unit, so that a program on the framework that draws its
// own screen (APP_update) can still take the menu hook from here, or bring its own.
#include "app_hooks.h"

void APP_handlemenu(int) {}
