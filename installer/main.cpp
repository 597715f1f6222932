// Program entry of the Vantrel DVD installer.
#include <csignal>
#include <cstdio>

#include <unistd.h>

#include "FILE_paths.h"
#include "UTL_cmdline.h"
#include "UTL_resources.h"
#include "xmap.h"
#include "hl_types.h"

int main(int argc, const char** argv) {
  signal(SIGPIPE, SIG_IGN);
  cmdline.init_unix(argc, argv);
  xmap_class::set_granularity((int)sysconf(_SC_PAGESIZE));
  FILE_temp_init();
  int status = 0;
  if (UTL_resource_dump_option(&status)) return status;
  std::printf("%s\n", "Vantrel DVD Installer 2.06r1");
  std::printf("%s\n", "The installer's window is not built yet; see --help.");
  return 0;
}
