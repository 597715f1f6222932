// Each linear flow's steps against its step list, on the real window under Xvfb: a step that can
// go on leads to the entry after it in the list the flow declared, so the list the user sees
// beside the page and the order the steps really take cannot drift apart. Each step runs one
// frame in a state where it can go on (a free destination, the licence accepted, nothing too big
// for the disk); steps that start a run or a download, and the welcome step (a menu), are left
// to the program tests.
#include <gtest/gtest.h>

#include <algorithm>

#include "copy_flows.h"
#include "dvd_steps.h"
#include "harness/installer_window.h"
#include "utils.h"
#include "web_flows.h"
#include "wizard.h"
#include "wizard_steps.h"

namespace {

const vt_installer_window* g_window = vt_add_installer_window("test_wizard_flow_links");

// The index of a step in the current list, or -1 when it is not there.
int entry_of(wizard_step f) {
  auto at = std::find(step_funcs.begin(), step_funcs.end(), f);
  return at == step_funcs.end() ? -1 : (int)(at - step_funcs.begin());
}

TEST(FlowLinks, EachStepLeadsToTheNextEntryOfItsList) {
  install_name = "Vantrel 9";
  dest_dir_path = g_window->home->path;
  accept_eula = 1;
  sim_info.clear();
  recalc_disk_sizes();
  struct {
    const char* flow;
    void (*declare)();
    std::vector<wizard_step> steps;  // the steps that run one frame here
  } flows[] = {
      {"install", declare_install_flow, {dvd_pick_install, see_eula, dvd_scenery_install}},
      {"repair", declare_repair_flow, {dvd_confirm_repair}},
      {"scenery", declare_scenery_flow, {dvd_edit_scenery}},
      {"web update", [] { declare_update_flow(true); }, {net_start, net_check_disk}},
      {"web demo", declare_demo_flow, {demo_start, demo_see_eula, demo_pick_dest}},
  };
  for (const auto& f : flows) {
    f.declare();
    for (wizard_step step : f.steps) {
      int i = entry_of(step);
      ASSERT_TRUE(i >= 0 && i + 1 < (int)step_funcs.size()) << f.flow;
      SCOPED_TRACE(std::string(f.flow) + ": " + step_names[i]);
      // The web update goes on only when there is something to update.
      stg.num_to_install = step == net_check_disk ? 1 : 0;
      wizard_screen s;
      step(0, s);
      int next = entry_of(s.next);
      EXPECT_EQ(next, i + 1) << "leads to " << (next >= 0 ? step_names[next] : "a step off the list");
    }
  }
  stg.num_to_install = 0;
  accept_eula = 0;
  dest_dir_path.clear();
}

}  // namespace
