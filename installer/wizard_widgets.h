#pragma once
// The toolkit pieces the wizard's screens draw with.
#include "butn.h"
#include "widgets_standin.h"
