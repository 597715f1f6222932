#pragma once
// The lower layers the install engine calls: file operations, archives, MD5, file views,
// the fixed worker pools and the thread layer's error hand-over, the clock and translations.
// Each comes from its own header; until that layer is in the tree its stand-in serves.
#if __has_include("FILE_ops.h")
#include "FILE_errors.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#else
#include "FILE_ops_standin.h"
#endif
#if __has_include("FILE_compress.h")
#include "FILE_compress.h"
#else
#include "FILE_compress_standin.h"
#endif
#if __has_include("md5.h")
#include "md5.h"
#else
#include "md5_standin.h"
#endif
#if __has_include("xmap.h")
#include "xmap.h"
#else
#include "xmap.h"
#include "UTL_resources.h"
#endif
#if __has_include("UTL_worker_threads.h")
#include "UTL_thread.h"
#include "UTL_worker_threads.h"
#else
#include "UTL_thread_standin.h"
#endif
#if __has_include("hl_thread.h")
#include "hl_thread.h"
#else
#include "hl_thread_standin.h"
#endif
#if __has_include("xtim.h")
#include "xtim.h"
#else
#include "xtim_standin.h"
#endif
#if __has_include("UTL_translate.h")
#include "UTL_translate.h"
#else
#include "UTL_translate_standin.h"
#endif
