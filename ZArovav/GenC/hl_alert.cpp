#include "hl_alert.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "UTL_cmdline.h"
#include "UTL_mem.h"
#include "hl_alert_hooks.h"
#include "hl_thread.h"
#include "hl_types.h"

static int in_alert = 0;

int MACIBM_in_alert() { return in_alert; }

// "stack_crawl.txt" in the working folder: created when missing, left unchanged otherwise.
// O_NOFOLLOW so a planted link cannot redirect the write.
static void prepare_stack_crawl() {
  int fd = open("stack_crawl.txt", O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  FILE* f = fdopen(fd, "a");
  if (!f) {
    close(fd);
    return;
  }
  UTL_dump_stack(f, nullptr, nullptr);
  fclose(f);
}

void __MACIBM_alert(int return_win, const std::string& l1, const std::string& l2,
                    const std::string& l3, const std::string& l4, int type, const char* file,
                    int line) {
  // 1. Off the main thread the record travels to the main thread instead.
  if (alert_hooks.send_to_main_thread &&
      alert_hooks.send_to_main_thread(l1, l2, l3, l4, type, file, line))
    return;

  // 2. Source line.
  std::string src = std::string("(") + (file ? file : "") + " line " + std::to_string(line) + ")";

  // 3. Crash alerts prepare the (empty) stack crawl.
  if (type == t_crash) prepare_stack_crawl();

  // 4. Automated runs: the lines go to the log only.
  if (cmdline.has_option("--fps_test") || cmdline.has_option("--qa_script")) {
    xer << l1 << "\n" << l2 << "\n" << l3 << "\n" << l4 << "\n" << src << "\n";
    xer.flush();
    if (type == t_quit || type == t_crash) {
      // No worker may write to the log or the model while static objects are destroyed.
      THREAD_shutdown();
      fflush(stdout);
      exit(1);
    }
    return;
  }

  // 5. Re-entry.
  int reentry = in_alert;
  in_alert = 1;

  // 6./7. Text path before GL is up or on re-entry; the box otherwise.
  bool text_path = !ogl_inited || reentry || !alert_hooks.draw_box;
  if (text_path) {
    puts("Kestrow Error:");
    printf("%s\n\n%s\n\n%s\n\n%s\n\n", l1.c_str(), l2.c_str(), l3.c_str(), l4.c_str());
    puts("Sorry.");
    fflush(stdout);
  } else if (!(l1.empty() && l2.empty() && l3.empty() && l4.empty())) {
    alert_hooks.draw_box(return_win, l1, l2, l3, l4, type, src);
  }

  // 8. After the text, the box or the skipped box.
  if (type == t_language && !reentry) {
    in_alert = 0;
    return;
  }
  if (reentry || type == t_quit || type == t_crash)
    dump_mem_stats("MACIBM_alert (with code t_crash or t_quit)");
  if (reentry || (type >= t_notice && type <= t_crash)) {
    xer << "\n" << l1 << "\n" << l2 << "\n" << l3 << "\n" << l4 << "\n" << src << "\n";
    xer.flush();
  }
  if (type == t_notice && !reentry) {
    in_alert = 0;
    return;
  }
  if (!reentry && type != t_quit && type != t_crash) {
    in_alert = 0;
    return;
  }

  // 9. Fatal end.
  MACIBM_finishup(0);
  app_done = 1;
  fflush(stdout);
  if (type == t_quit && !reentry) exit(0);
  abort();
}
