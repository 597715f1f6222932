#include "UTL_clipboard.h"

std::vector<std::string> sClipStrings;
std::vector<int> sCITs;

void UTL_InitClipboard() { sClipStrings.push_back("text"); }

static void init_once() {
  if (sClipStrings.empty()) UTL_InitClipboard();
}

int UTL_GetTextClipType() {
  init_once();
  return 0;
}

int UTL_RegisterPrivateClipType(const char* name) {
  init_once();
  for (size_t i = 0; i < sClipStrings.size(); ++i)
    if (sClipStrings[i] == name) return (int)i;
  sClipStrings.push_back(name);
  // The new name's own number, the same that a second call for it returns (the platform code
  // list stays empty here, so it cannot give the number).
  return (int)sClipStrings.size() - 1;
}

bool UTL_SetTextToClipboard(const std::string& text) {
  init_once();
  return false;
}

bool UTL_GetTextFromClipboard(std::string& text) {
  init_once();
  int size = UTL_Clipboard_GetSize(UTL_GetTextClipType());
  if (size <= 0) return false;
  std::vector<char> buffer((size_t)size, 0);
  UTL_Clipboard_GetData(UTL_GetTextClipType(), size, buffer.data());
  return true;
}

bool UTL_Clipboard_HasClipType(int type) { return false; }
void UTL_Clipboard_GetTypes(std::vector<int>& types) {}
int UTL_Clipboard_GetSize(int type) { return 0; }
void UTL_Clipboard_GetData(int type, int size, void* buffer) {}
void UTL_Clipboard_SetData(int count, int* types, int* sizes, const void** data) {}
