// STAND-IN: see run_sim_standin.h; replaced by the run-flow work.
#include "run_sim_standin.h"

#include "UTL_translate.h"
#include "wizard_steps.h"

int dvd_do_run_sim(int, wizard_screen& s) {
  s.title = UTL_translate_string("Run Vantrel Now");
  s.back = dvd_start;
  return 0;
}
