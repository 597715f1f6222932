// Each linear flow's steps against its step list, on the real window under Xvfb: a step that can
// go on leads to the entry after it in the list the flow declared, so the list the user sees
// beside the page and the order the steps really take cannot drift apart. Each step runs one
// frame in a state where it can go on (a free destination, the licence accepted, nothing too big
// for the disk); steps that start a run or a download, and the welcome step (a menu), are left
// to the program tests. Also the one rule where the install and demo destination pages differ.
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

// The disc install and the demo share one destination page; only short space differs: the disc
// install goes on to its scenery step (which can ask for less), the demo would go straight to
// its install, so it stops on the page.
TEST(DestinationSteps, ShortSpaceStopsOnlyTheDemo) {
  install_name = "Vantrel 9";
  sim_info.assign(1, file_history_struct());
  file_version_struct& v = sim_info[0].versions.emplace_back();
  v.path = "V/big.bin";
  v.wanted_md5 = "0123456789abcdef0123456789abcdef";
  const struct {
    const char* what;
    float installed_kb;
    wizard_step dvd_next, demo_next;
  } cases[] = {
      {"space enough", 1, see_eula, demo_run_patch},
      {"space short", 1e15f, see_eula, nullptr},  // far beyond any file system
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim_info[0].current().installed_size = c.installed_kb;
    wizard_screen dvd, demo;
    dvd_pick_install(1, dvd);
    EXPECT_EQ(dest_dir_path, g_window->home->path + "Vantrel 9/");
    EXPECT_EQ(dvd.next, c.dvd_next);
    demo_pick_dest(1, demo);
    EXPECT_EQ(dest_dir_path, g_window->home->path + "Vantrel 9 Demo/");
    EXPECT_EQ(demo.next, c.demo_next);
    std::string body = "I will create the folder 'Vantrel 9 Demo' inside the folder '" +
                       g_window->home->path + "'.";
    EXPECT_EQ(demo.body.compare(0, body.size(), body), 0) << demo.body;
  }
  sim_info.clear();
  recalc_disk_sizes();
  dest_dir_path.clear();
}

}  // namespace
