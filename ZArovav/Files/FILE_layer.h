#pragma once
// What the archive and MD5 code uses of the file layer: path rules and name checks, write_all,
// result codes and their sentences, built-in resources.
#include "FILE_errors.h"
#include "FILE_ops.h"
#include "FILE_paths.h"
#include "UTL_resources.h"
