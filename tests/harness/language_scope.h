#pragma once
// The interface language for the rest of a scope, with its table (English has none).
#include "UTL_translate.h"
#include "hl_types.h"

struct language {
  explicit language(int lang) { use(lang); }
  ~language() { use(0); }
  static void use(int lang) {
    mnw.lang = lang;
    if (lang)
      UTL_translate_load(lang);
    else
      UTL_translate_clear();
  }
};
