// The pick and scan steps of the repair and scenery flows, and the run flow.
#include "copy_flows.h"

#include "FILE_ops.h"
#include "UTL_translate.h"
#include "ins_globals.h"
#include "ins_tasks.h"
#include "utils.h"

void scan_copy_start(copy_flow_t flow, int& cursor) {
  cursor = 0;
  if (flow == copy_flow_repair)
    set_install_filter(1, 0);
  else
    set_install_filter(0, 1);
}

int scan_copy_slice(copy_flow_t flow, int& cursor, float& progress, std::string& progress_text) {
  // A repair must see damaged files, so it reads each one; the scenery scan only needs to know
  // which tiles are present.
  const int quick = flow == copy_flow_scenery ? 1 : 0;
  if (checksum_directory(cursor, quick, progress)) return 1;
  progress_text = UTL_string_sub(UTL_translate_string("Scanning %1:number% of %2:total% files."),
                                 std::to_string(cursor), std::to_string(sim_info.size()));
  return 0;
}

int run_copy_launch() { return launch_app(dest_dir_path + "Vantrel" + "-i686", "", 1); }
