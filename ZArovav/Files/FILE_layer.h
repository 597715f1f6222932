#pragma once
// What the archive and MD5 code uses of the file layer: path rules, result codes and their
// sentences, built-in resources.
#if __has_include("FILE_paths.h") && __has_include("FILE_errors.h") && __has_include("UTL_resources.h")
#include "FILE_errors.h"
#include "FILE_paths.h"
#include "UTL_resources.h"
#else
#include "FILE_layer_standin.h"
#endif
