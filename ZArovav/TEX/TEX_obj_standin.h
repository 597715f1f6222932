// STAND-IN: the texture objects' retired-names hook, replaced by the texture-manager issue
// (TEX_obj.h); it steps aside as soon as that header exists.
#pragma once
#if __has_include("TEX_obj.h")
#include "TEX_obj.h"
#else
#define VT_STANDIN_TEX_OBJ 1
class TEX_obj {
 public:
  // Deletes the GL texture names retired since the last call; none are retired yet.
  static void delete_some_texes();
};
#endif
