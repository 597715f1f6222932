#pragma once
// The world map on which the user paints the global-scenery tiles to install: 36 x 18 cells of
// kMapCell units for 10 x 10 degrees, with SELECT ALL and SELECT NONE below it. Main thread only.

// Where the map stands on the scenery pages, relative to the sub-window: its lower-left corner
// and the side of its cells. The picture's 14-texel cells are drawn 13 units wide so that the
// page's body keeps six rows above the map: the longest translation of a map page's text needs
// five. The map keeps its 2:1 shape and stands centred under the body.
constexpr float kMapCell = 13;
constexpr float kMapWidth = 36 * kMapCell, kMapHeight = 18 * kMapCell;
constexpr float kMapLeft = 500 - kMapWidth / 2, kMapBottom = 150;

// Draws the map at its place on the scenery steps, applies this frame's press or drag to the
// wanted-tile grid of stg and recomputes the sizes when it changed. GL context current.
void UTIL_world_map();

// The mouse rule of the map, apart from the drawing. (x0, y0) is the map's lower-left corner,
// (px, py) the pointer; down: a button went down this frame; held: a button is held. The anchor
// (ax, ay) and the paint value use are kept by the caller between frames. A press takes the
// anchor and, inside a cell, the paint value (the opposite of that cell's wanted state; on an
// edge the cell to the right or above decides); while held, every cell the rectangle from the
// anchor to the pointer overlaps gets the paint value. Returns 1 when any cell was painted.
int world_map_mouse(int want[36][18], float x0, float y0, float px, float py, int down, int held,
                    float& ax, float& ay, int& use);

// SELECT ALL (1) or SELECT NONE (0): every one of the 648 cells, with or without scenery.
void world_map_select(int want[36][18], int value);
// Where a map page's disk-space block starts: below the map's two picture buttons, which in
// French, German, Italian and Spanish reach far enough left to cover the usual place.
constexpr float kMapPageDiskSpaceY = 108;
// The lowest baseline a map page's text may take: its descent clear of the map's top edge.
constexpr float kMapPageBodyLowest = kMapBottom + kMapHeight + 6;
