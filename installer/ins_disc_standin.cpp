// STAND-IN: see ins_disc_standin.h. No disc is ever found and no copy is registered yet.
#include "ins_disc_standin.h"

#include "install_state.h"

demo_class demo;

int demo_class::check_any(int, int) { return 0; }

void locate_all_vantrels() { all_kestrows.clear(); }
