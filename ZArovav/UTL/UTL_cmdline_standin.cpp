// STAND-IN: the printing options and data references of the command line. Replaced by the
// command-line issue (help text, "--cmnds", "--version").
#include <cstdio>
#include <cstdlib>

#include "UTL_cmdline.h"

const char* const UTL_help_text = "Usage: Vantrel [options...]\n";

int UTL_cmdline::init_common() {
  if (has_option("--version")) {
    std::printf("Vantrel DVD Installer 2.06r1\n");
    std::exit(0);
  }
  if (has_option("-h") || has_option("--help")) {
    std::printf("%s\n", UTL_help_text);
    std::exit(0);
  }
  return 0;
}

void UTL_cmdline::set_datarefs() {}
