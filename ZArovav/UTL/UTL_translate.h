#pragma once
// Translation of the user-visible texts, the six interface languages and the numbered
// placeholders ("%1:file%") that are filled after a text is translated.
//
// Every text is an English literal at the point of use: UTL_translate_string (or
// UTL_translate_plural) looks it up in the table of the current language, then UTL_string_sub
// fills its placeholders. English has no table; Italian and Spanish have none either and show
// English. Everything here belongs to the main thread except the placeholder functions, which
// keep no state and may run anywhere.
#include <string>
#include <vector>

// One row of the language table; the row number is the language index of mnw.lang.
struct lang_info_t {
  const char* button;      // "|" + the language's own name, a radio-button label
  const char* folder;      // "English/", "French/", ...
  const char* resource;    // "RESOURCE:French.txt" ..., null for English
  const char* file_path;   // "Resources/text/French.txt" ..., null for English (unused)
  const char* code;        // ISO 639-1 code compared with "--lang" and the locale
  int number;              // unused
  int plural_rule;         // 0 French (singular below 2), 1 one/many, 2 Russian
};
extern const lang_info_t kLangInfo[6];

// Replaces v with the selectable languages: 0..5 in order.
void UTL_lang_get_languages(std::vector<int>& v);
// Label and folder of a language row; lang must be 0..5 (not checked).
std::string UTL_lang_get_button(int lang);
std::string UTL_lang_get_folder(int lang);

// The language chosen by "--lang", else by the first of LC_ALL, LC_MESSAGES, LANG that is set;
// -1 when nothing matches. Main thread, after the command line is parsed.
int UTL_get_default_language();

// Makes the built-in table of language 1..5 current; problems go to the log only, and a table
// that cannot be read leaves English with the language's plural rule. Main thread.
void UTL_translate_load(int lang);
// What UTL_translate_load does, with the table read from `path` (a file or "RESOURCE:" name)
// and the plural rule of language `lang`; lets a table be checked before it is built in.
void UTL_translate_load_table(const std::string& path, int lang);
// Makes English current. Main thread.
void UTL_translate_clear();

// The translation of an English text from table 0 (ordinary texts) or 1 (Russian genitive
// plurals), or the text itself. Main thread.
std::string UTL_translate_string(const std::string& english, int table = 0);
// Picks the English singular or plural form for n by the current plural rule and translates it.
std::string UTL_translate_plural(int n, const std::string& singular, const std::string& plural);

// Turns the table escapes backslash-r and backslash-n into CR and LF, in place.
void str_unescape(std::string& s);

// Appends the number of every placeholder of text to nums, in order, duplicates included.
void UTL_string_check(const std::string& text, std::vector<int>& nums);
// Copy of text with every placeholder numbered 1..count replaced by *args[number - 1];
// inserted text is never scanned again. Any thread.
std::string UTL_string_sub_x(const std::string& text, int count, const std::string** args);
std::string UTL_string_sub(const std::string& text, const std::string& a1);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4, const std::string& a5);
std::string UTL_string_sub(const std::string& text, const std::string& a1, const std::string& a2,
                           const std::string& a3, const std::string& a4, const std::string& a5,
                           const std::string& a6);
