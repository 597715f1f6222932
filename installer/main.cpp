// Program entry of the Vantrel DVD installer.
#include <csignal>
#include <cstdio>

#include "UTL_cmdline.h"
#include "hl_types.h"

int main(int argc, const char** argv) {
  signal(SIGPIPE, SIG_IGN);
  cmdline.init_unix(argc, argv);
  std::printf("%s\n", "Vantrel DVD Installer 2.06r1");
  std::printf("%s\n", "The installer's window is not built yet; see --help.");
  return 0;
}
