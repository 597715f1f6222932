#pragma once
// Airport runway and lighting constants shared by the framework's window, render and widget
// units. The installer reads none of them.
namespace {
const int rwy_shoulder_offset = 4, rwy_surface_mask = 15;
const int roughness_offset = 7, rwy_shoulder_mask = 7;
const int lgt_edge_offset = 19, lgt_edge_mask = 3;
const int rcls_offset = 21, gls_slope_offset = 3;
const int dis_remaining_offset = 22, lgt_app_offset = 15;
const int end_sign_offset = 23, rwy_markings_offset = 19;
const int sealane_offset = 24, tdzl_offset = 22;
const int helipad_offset = 25, reil_offset = 23;
const int common_flags_count = 26, per_side_flags_count = 25;
const int lgt_gls_mask = 7, lgt_app_mask = 15;
const int rwy_markings_mask = 7, reil_mask = 3;
}  // namespace
