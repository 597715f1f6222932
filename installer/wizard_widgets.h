#pragma once
// The toolkit pieces the wizard's screens draw with: widgets, the text field, the folder chooser.
#include "PlatformUtils.h"
#include "butn.h"
#include "butn_text.h"
