#pragma once
// The lower layers the install engine calls: file operations, archives, MD5, file views,
// the fixed worker pools and the thread layer's error hand-over, the clock and translations.
#include "FILE_compress.h"
#include "FILE_errors.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_thread.h"
#include "UTL_translate.h"
#include "UTL_worker_threads.h"
#include "hl_thread.h"
#include "md5.h"
#include "xmap.h"
#include "xtim.h"
