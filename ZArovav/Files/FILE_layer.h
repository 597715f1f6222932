#pragma once
// What the archive and MD5 code uses of the file layer: path rules, result codes and their
// sentences, built-in resources.
#include "FILE_errors.h"
#include "FILE_paths.h"
#include "UTL_resources.h"
