#pragma once
// What the generated pictures hold where, shared by the generator and the tests that check the
// pictures on screen. Atlas positions are in pixels with y counted from the bottom row.
#include <cstdint>

namespace art {

// UI colour swatches of the interface atlas: palette index, centre pixel, file colour. The start-
// up code samples the centre pixels; each swatch is a uniform 7 x 7 square. The text colours
// among them (43 and 45 on dark grounds; 46, 47, 48, 50, 51 and 52 on light ones) keep a contrast
// of at least 4.5 : 1 to their grounds once read through the palette's gamma.
struct swatch_t {
  int index, x, y;
  uint8_t r, g, b;
};
const swatch_t swatches[] = {
    {39, 319, 155, 68, 85, 105},   {40, 319, 147, 97, 97, 92},    {41, 319, 139, 23, 40, 60},
    {42, 319, 131, 142, 143, 139}, {43, 319, 123, 255, 255, 255}, {45, 319, 115, 241, 241, 241},
    {46, 319, 107, 23, 40, 60},    {47, 319, 99, 51, 56, 66},  {48, 319, 91, 49, 57, 71},
    {50, 319, 83, 55, 60, 69},     {51, 319, 75, 51, 59, 71},     {52, 319, 67, 8, 73, 49},
    {49, 395, 115, 226, 226, 226},
};

// Designed screen colours (what a pixel shows after the readers' gamma correction).
struct colour_t {
  uint8_t r, g, b;
};
const colour_t accent = {47, 111, 214};        // lit buttons, progress fill, check marks
const colour_t button_face = {244, 246, 249};  // push-button body, middle row
const colour_t panel_face = {250, 251, 252};   // sub-window and dialog bodies
const colour_t title_dark = {36, 52, 74};      // the dark title bar of style 14
const colour_t progress_track = {214, 221, 230};
// Menus, the menu bar and the pop-up choice box are dark: their texts are white (colour 43), and
// the lighter end of the face still holds 4.5 : 1 against it.
const colour_t menu_face_low = {88, 108, 138};
const colour_t menu_face_high = {92, 112, 142};

// Pixels of the interface atlas whose designed colour the screenshot test checks (inside
// uniform areas, away from edges).
struct probe_t {
  const char* what;
  int x, y;
  colour_t c;
};
const probe_t atlas_probes[] = {
    {"push-button body", 330, 499, button_face},
    {"lit push button", 330, 472, accent},
    {"progress fill", 97, 169, accent},
    {"progress track", 126, 169, progress_track},
    {"sub-window body", 50, 400, panel_face},
    {"style-14 title bar", 50, 440, title_dark},
};

// World map: 504 x 756, three bands of 252 rows; 14 pixels per 10 degrees.
const int map_w = 504, map_band = 252, map_cell = 14;
// The wanted look tints the earth toward this colour by map_wanted_tint.
const colour_t map_wanted = {56, 176, 120};
const float map_wanted_tint = 0.45f;

// Picture-button sheet: 1024 x 128; word rows 0..22 hover, 23..45 pressed, 46..68 normal.
const int sheet_w = 1024, sheet_h = 128;
const colour_t word_normal = {40, 52, 70};
const colour_t word_hover = accent;
const colour_t word_pressed = {255, 255, 255};

// The words of each language's sheet, in the interface's language order (0 English, 1 French,
// 2 German, 3 Russian, 4 Italian, 5 Spanish), with the columns where each picture begins. The
// wizard cuts the pictures at the same columns (btn_cuts); texts that name a picture button name
// it by these words.
struct language_t {
  const char* name;
  int cuts[8];
  const char* words[7];  // QUIT, GO BACK, CONTINUE, SELECT ALL, SELECT NONE, BUY ONLINE, OPTIONS
};
const language_t languages[] = {
    {"English", {0, 56, 145, 246, 357, 489, 605, 691},
     {"QUIT", "GO BACK", "CONTINUE", "SELECT ALL", "SELECT NONE", "BUY ONLINE", "OPTIONS"}},
    {"French", {0, 91, 172, 284, 477, 695, 874, 958},
     {"QUITTER", "RETOUR", "CONTINUER", "TOUT SÉLECTIONNER", "TOUT DÉSÉLECTIONNER", "ACHETER EN LIGNE", "OPTIONS"}},
    {"German", {0, 96, 181, 256, 422, 611, 762, 859},
     {"BEENDEN", "ZURÜCK", "WEITER", "ALLE AUSWÄHLEN", "KEINE AUSWÄHLEN", "ONLINE KAUFEN", "OPTIONEN"}},
    {"Russian", {0, 75, 144, 211, 346, 422, 501, 616},
     {"ВЫХОД", "НАЗАД", "ДАЛЕЕ", "ВЫБРАТЬ ВСЁ", "СБРОС", "КУПИТЬ", "НАСТРОЙКИ"}},
    {"Italian", {0, 54, 212, 312, 480, 673, 840, 921},
     {"ESCI", "TORNA INDIETRO", "CONTINUA", "SELEZIONA TUTTO", "DESELEZIONA TUTTO", "ACQUISTA ONLINE", "OPZIONI"}},
    {"Spanish", {0, 60, 156, 269, 421, 606, 789, 892},
     {"SALIR", "ATRÁS", "CONTINUAR", "SELECCIONAR TODO", "NO SELECCIONAR", "COMPRAR EN LÍNEA", "OPCIONES"}},
};

// Wizard background: 1024 x 1024, seen at one texel per pixel from the lower-left corner.
const colour_t background_bottom = {206, 217, 229};
const colour_t background_top = {232, 238, 244};

}  // namespace art
