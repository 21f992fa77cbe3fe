#pragma once
// Writers of the 3D LUT files the editor exports for other grading tools:
// ".3dl" (ten-bit integers) and ".cube" (reals with four decimals), both with
// 17 points per axis, resampled from a table of any edge length.

#include <string>

#include "shared/types.h"

namespace qv1 {

struct lut_argb_variable;

// Points per axis of every exported file.
inline constexpr int exported_lut_edge = 17;

// Appends `value` in fixed-point notation with `decimals` digits after the
// point, rounded to the nearest, independent of the C locale. A NaN is written
// as 0 and an infinity as the largest float of its sign, so that every reader of
// our files finds a number.
void append_fixed(std::string& out, float value, int decimals);

// The file name between the last separator and the last "." after it
// ("/a/Warm Look.cube" gives "Warm Look"); the whole name when it has no ".".
std::string lut_title_from_path(const std::string& path, char separator);

// The table's colour at grid point (r, g, b) of the 17-point grid, each 0 to 16:
// the entry itself for a 17-point table, otherwise a trilinear blend of the
// eight entries around it, so that level 0 and 16 fall on the first and last entry.
// The table needs at least 2 points per axis.
argb_float sample_lut_17(const lut_argb_variable& lut, int r, int g, int b);

// Write the table to `path`, replacing any file there as platform::replace_file
// does: its permissions, owner, group and links are kept, and a file the user
// may not write is refused. False when the file cannot be created or written;
// nothing was exported then, and an earlier file at the path is unchanged.
bool export_lut_3dl(const lut_argb_variable& lut, const std::string& path);
bool export_lut_cube(const lut_argb_variable& lut, const std::string& path);

} // namespace qv1
