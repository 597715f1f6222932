#pragma once
// The clipboard: a registry of clip types by name, and text copy and paste on platform
// primitives. This platform has no clipboard: copying stores nothing and pasting finds nothing;
// the type registry still works. Main thread only.
#include <string>
#include <vector>

extern std::vector<std::string> sClipStrings;  // registered type names; the number is the index
extern std::vector<int> sCITs;                 // platform codes of the types; stays empty here

// Registers "text" (number 0).
void UTL_InitClipboard();
// 0, the number of the "text" type (registered on first use).
int UTL_GetTextClipType();
// The number of the type called name, registering it when new.
int UTL_RegisterPrivateClipType(const char* name);
// Hands text to the clipboard. Always false here: the text is not stored.
bool UTL_SetTextToClipboard(const std::string& text);
// True when the clipboard held text. Always false here; text is never changed.
bool UTL_GetTextFromClipboard(std::string& text);

// Platform primitives; each does nothing on this platform.
bool UTL_Clipboard_HasClipType(int type);
void UTL_Clipboard_GetTypes(std::vector<int>& types);
int UTL_Clipboard_GetSize(int type);
void UTL_Clipboard_GetData(int type, int size, void* buffer);
void UTL_Clipboard_SetData(int count, int* types, int* sizes, const void** data);
