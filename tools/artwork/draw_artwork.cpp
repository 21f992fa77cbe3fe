// Draws the editor's artwork into PNG files.
//
//   g++ -std=c++20 -O1 draw_artwork.cpp $(pkg-config --cflags --libs cairo) -o draw_artwork
//   ./draw_artwork <output folder>
//
// Everything is drawn in logical points and scaled by the file's resolution
// factor, so the 2x and 1x files share one look. The editor's background is
// (47, 47, 47); every colour below is chosen against it.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

struct rgb { double r, g, b, a = 1.0; };

constexpr rgb kGlyph{170 / 255.0, 170 / 255.0, 170 / 255.0};
constexpr rgb kGlyphHover{235 / 255.0, 235 / 255.0, 235 / 255.0};
constexpr rgb kAccent{86 / 255.0, 164 / 255.0, 232 / 255.0};
constexpr rgb kAccentHover{140 / 255.0, 198 / 255.0, 250 / 255.0};
constexpr rgb kDisabled{85 / 255.0, 85 / 255.0, 85 / 255.0};
constexpr rgb kCheck{118 / 255.0, 204 / 255.0, 120 / 255.0};
constexpr double kPi = 3.14159265358979323846;

void set(cairo_t* cr, const rgb& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // Starting a new sub-path keeps the first arc from being joined by a straight line to whatever
    // current point the caller left behind.
    cairo_new_sub_path(cr);
    // The four quarter arcs run clockwise from the top-right corner. Each arc adds a straight
    // segment from the previous arc's end, and those segments form the straight edges. If r is
    // more than half of w or h, the corner centres cross and the outline folds over itself.
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// One image: w x h logical points at the given factor.
bool write_png(const std::string& path, int w, int h, int factor,
               const std::function<void(cairo_t*)>& paint)
{
    // The surface is w*factor by h*factor pixels. For example, a 16 x 16 icon cell gives a 32 x 32
    // point sheet, which at factor 2 becomes 64 x 64 pixels.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * factor, h * factor);
    cairo_t* cr = cairo_create(s);
    // Scaling once here lets every painter work in points. Line widths scale too, so a 1.3-point
    // stroke is 2.6 pixels at 2x.
    cairo_scale(cr, factor, factor);
    // Round caps and joins are set before paint runs, so every glyph and image inherits them.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    paint(cr);
    // The context is released first. The surface, which holds the pixels, is then written and
    // released whether or not the write succeeded.
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    // On failure a message goes to stderr and false is returned, so main can fold the result into
    // its exit code.
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return ok;
}

// A glyph drawn into a cell of cw x ch points in the given colour.
using glyph = std::function<void(cairo_t*, double cw, double ch, const rgb&)>;

// Icon sheet of 2 x 2 cells: columns not hovered / hovered, rows off / on.
bool write_icon(const std::string& dir, const char* name, int cw, int ch, int factor,
                const glyph& g, bool accent_when_on = true, bool disabled = false)
{
    // The sheet is twice the cell in each direction, and cell (col, row) starts at (col*cw,
    // row*ch). For a 16 x 16 cell, the hovered "on" cell begins at (16, 16).
    return write_png(dir + "/" + name, cw * 2, ch * 2, factor, [&](cairo_t* cr) {
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 2; ++col) {
                // The column picks plain or hover. Row 1 switches to the accent pair only when
                // accent_when_on is set, and disabled overrides both, so a disabled sheet is one
                // grey in all four cells.
                rgb c = col ? kGlyphHover : kGlyph;
                if (row && accent_when_on)
                    c = col ? kAccentHover : kAccent;
                if (disabled)
                    c = kDisabled;
                // save and restore keep each cell's translation and clip from leaking into the
                // next cell. The clip stops a glyph that overruns its cell from drawing into a
                // neighbour.
                cairo_save(cr);
                cairo_translate(cr, col * cw, row * ch);
                cairo_rectangle(cr, 0, 0, cw, ch);
                cairo_clip(cr);
                g(cr, cw, ch, c);
                cairo_restore(cr);
            }
        }
    });
}

void text_centred(cairo_t* cr, const char* text, double cx, double cy, double size, bool bold)
{
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // Centring uses the ink box, not the advance. x_bearing and y_bearing are the offsets from the
    // origin to the box's top-left corner, so subtracting them along with half the width and
    // height puts the box centre on (cx, cy).
    cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, text);
}

// --- glyphs, drawn in a 16 x 16 point cell unless the cell is wider -------------

void help_glyph(cairo_t* cr, double cw, double ch, const rgb& c)
{
    set(cr, c);
    cairo_set_line_width(cr, 1.3);
    // A radius of 6.2 in a 16-point cell leaves 1.8 points to each edge, minus half the 1.3
    // stroke.
    cairo_arc(cr, cw / 2, ch / 2, 6.2, 0, 2 * kPi);
    cairo_stroke(cr);
    text_centred(cr, "?", cw / 2, ch / 2 + 0.3, 9.5, true);
}

void save_glyph(cairo_t* cr, double cw, double ch, const rgb& c)
{
    set(cr, c);
    // The save and delete glyphs draw in a 12 x 12 box centred in the cell. In a 16 x 16 cell, x
    // and y are both 2.
    const double x = (cw - 12) / 2, y = (ch - 12) / 2;
    cairo_set_line_width(cr, 1.4);
    // tray
    cairo_move_to(cr, x + 1, y + 8);
    cairo_line_to(cr, x + 1, y + 11);
    cairo_line_to(cr, x + 11, y + 11);
    cairo_line_to(cr, x + 11, y + 8);
    cairo_stroke(cr);
    // arrow into it
    cairo_move_to(cr, x + 6, y + 0.8);
    cairo_line_to(cr, x + 6, y + 8);
    cairo_stroke(cr);
    // The head's tip at 8.2 sits just below the shaft's end at 8, so the round caps merge into one
    // point.
    cairo_move_to(cr, x + 3, y + 5.2);
    cairo_line_to(cr, x + 6, y + 8.2);
    cairo_line_to(cr, x + 9, y + 5.2);
    cairo_stroke(cr);
}

void delete_glyph(cairo_t* cr, double cw, double ch, const rgb& c)
{
    set(cr, c);
    const double x = (cw - 12) / 2, y = (ch - 12) / 2;
    cairo_set_line_width(cr, 1.3);
    cairo_move_to(cr, x + 1, y + 2.5);
    cairo_line_to(cr, x + 11, y + 2.5);
    cairo_stroke(cr);
    cairo_move_to(cr, x + 4.5, y + 2.5);
    cairo_line_to(cr, x + 4.5, y + 0.8);
    cairo_line_to(cr, x + 7.5, y + 0.8);
    cairo_line_to(cr, x + 7.5, y + 2.5);
    cairo_stroke(cr);
    cairo_move_to(cr, x + 2.3, y + 4.3);
    cairo_line_to(cr, x + 3.0, y + 11.3);
    cairo_line_to(cr, x + 9.0, y + 11.3);
    cairo_line_to(cr, x + 9.7, y + 4.3);
    cairo_stroke(cr);
    // The two inner strokes are thinner. Both are added to one path and stroked together.
    cairo_set_line_width(cr, 1.0);
    for (double lx : {4.9, 7.1}) {
        cairo_move_to(cr, lx, y + 5.8);
        cairo_line_to(cr, lx, y + 9.6);
    }
    cairo_stroke(cr);
}

void lut_glyph(cairo_t* cr, double cw, double ch, const rgb& c)
{
    set(cr, c);
    // The text is centred 4.5 points left of the cell centre to leave room for the arrow. In the
    // 36-point cell the text centre is at 13.5, and the arrow runs from 24.5 to 31.5.
    text_centred(cr, "LUT", cw / 2 - 4.5, ch / 2 + 0.2, 9.5, true);
    // arrow leaving to the right
    const double ax = cw / 2 + 8.5, ay = ch / 2;
    cairo_set_line_width(cr, 1.3);
    cairo_move_to(cr, ax - 2, ay);
    cairo_line_to(cr, ax + 5, ay);
    cairo_stroke(cr);
    cairo_move_to(cr, ax + 2.4, ay - 2.8);
    cairo_line_to(cr, ax + 5.2, ay);
    cairo_line_to(cr, ax + 2.4, ay + 2.8);
    cairo_stroke(cr);
}

void step_glyph(cairo_t* cr, double cw, double ch, const rgb& c, bool back)
{
    set(cr, c);
    // The colour is set before save, so it survives the restore. Only the mirror transform is
    // dropped.
    cairo_save(cr);
    // The forward arrow is the back arrow mirrored. Translating by cw and scaling x by -1 maps
    // each x to cw - x.
    if (!back) {
        cairo_translate(cr, cw, 0);
        cairo_scale(cr, -1, 1);
    }
    const double cx = cw / 2, cy = ch / 2;
    cairo_set_line_width(cr, 1.6);
    // a hooked arrow pointing left
    cairo_move_to(cr, cx - 4.5, cy - 1.5);
    cairo_line_to(cr, cx + 1.5, cy - 1.5);
    // The arc is centred 3 points below the line's end, so it starts exactly there. It sweeps
    // through the right side (increasing angle, clockwise on screen since y points down) and ends
    // at (cx + 1.5, cy + 4.5) before the short return line.
    cairo_arc(cr, cx + 1.5, cy + 1.5, 3.0, -kPi / 2, kPi / 2);
    cairo_line_to(cr, cx - 1.0, cy + 4.5);
    cairo_stroke(cr);
    cairo_move_to(cr, cx - 1.8, cy - 4.5);
    cairo_line_to(cr, cx - 4.8, cy - 1.5);
    cairo_line_to(cr, cx - 1.8, cy + 1.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

void close_glyph(cairo_t* cr, double cw, double ch, const rgb& c)
{
    set(cr, c);
    // d = 4.2 gives a cross 8.4 points wide, centred in the cell.
    const double cx = cw / 2, cy = ch / 2, d = 4.2;
    cairo_set_line_width(cr, 1.6);
    cairo_move_to(cr, cx - d, cy - d);
    cairo_line_to(cr, cx + d, cy + d);
    cairo_move_to(cr, cx + d, cy - d);
    cairo_line_to(cr, cx - d, cy + d);
    cairo_stroke(cr);
}

void reset_glyph(cairo_t* cr, double cw, double ch, const rgb& c)
{
    set(cr, c);
    const double cx = cw / 2, cy = ch / 2, r = 4.8;
    // The arc spans 5/3 pi, starting at -pi/3, which leaves a gap of pi/3 where the arrow head
    // sits. The end angle a1 = 4pi/3 lies up and to the left of the centre.
    const double a0 = -kPi / 3, a1 = a0 + kPi * 5 / 3;
    cairo_set_line_width(cr, 1.5);
    cairo_arc(cr, cx, cy, r, a0, a1);
    cairo_stroke(cr);
    // arrow head at the end of the arc, along its clockwise tangent
    const double tx = cx + r * std::cos(a1), ty = cy + r * std::sin(a1);
    // (dx, dy) is the unit tangent in the direction the arc is drawn. The tip sits 0.8 points past
    // the arc's end along it. Each barb is that tangent rotated by plus or minus 0.6 radians and
    // reversed, so both barbs point back along the arc, 3.2 points long.
    const double dx = -std::sin(a1), dy = std::cos(a1);
    const double len = 3.2, spread = 0.6;
    for (double s : {spread, -spread}) {
        const double bx = -(dx * std::cos(s) - dy * std::sin(s));
        const double by = -(dx * std::sin(s) + dy * std::cos(s));
        cairo_move_to(cr, tx + 0.8 * dx, ty + 0.8 * dy);
        cairo_line_to(cr, tx + 0.8 * dx + len * bx, ty + 0.8 * dy + len * by);
    }
    cairo_stroke(cr);
}

void bypass_glyph(cairo_t* cr, double cw, double ch, const rgb& c)
{
    set(cr, c);
    // The glyph is lowered by half a point. This puts the top of the bar (cy - 6.5) at 2 in a
    // 16-point cell.
    const double cx = cw / 2, cy = ch / 2 + 0.5, r = 5.0;
    cairo_set_line_width(cr, 1.6);
    // The arc leaves a 1.2-radian gap centred on the top, and the vertical bar drawn next passes
    // through it.
    cairo_arc(cr, cx, cy, r, -kPi / 2 + 0.6, 3 * kPi / 2 - 0.6);
    cairo_stroke(cr);
    cairo_move_to(cr, cx, cy - 6.5);
    cairo_line_to(cr, cx, cy - 1.0);
    cairo_stroke(cr);
}

// --- whole images -----------------------------------------------------------------

void button_background(cairo_t* cr, double w, double h)
{
    // normal state above, pressed state below; each h/2 high
    const double sh = h / 2;
    for (int pressed = 0; pressed < 2; ++pressed) {
        const double y = pressed * sh;
        // Each state fills its own h/2 band. The 0.5 inset puts the 1-point frame on pixel centres
        // at 1x. For example, button.png (23 x 44) gets two 23 x 22 states with frames starting at
        // y 0.5 and 22.5.
        rounded_rect(cr, 0.5, y + 0.5, w - 1, sh - 1, 4);
        cairo_set_source_rgb(cr, pressed ? 76 / 255.0 : 58 / 255.0, pressed ? 76 / 255.0 : 58 / 255.0,
                             pressed ? 76 / 255.0 : 58 / 255.0);
        cairo_fill_preserve(cr);
        const double f = pressed ? 118 / 255.0 : 82 / 255.0;
        cairo_set_source_rgb(cr, f, f, f);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

void preset_menu(cairo_t* cr, double w, double h, bool open)
{
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    const double fill = open ? 34 / 255.0 : 28 / 255.0;
    cairo_set_source_rgb(cr, fill, fill, fill);
    cairo_fill_preserve(cr);
    const double frame = open ? 120 / 255.0 : 82 / 255.0;
    cairo_set_source_rgb(cr, frame, frame, frame);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // the drop-down part: the rightmost 17 points
    cairo_move_to(cr, w - 17.5, 4);
    cairo_line_to(cr, w - 17.5, h - 4);
    cairo_set_source_rgb(cr, frame, frame, frame);
    cairo_stroke(cr);
    set(cr, open ? kAccent : kGlyph);
    const double cx = w - 8.5, cy = h / 2;
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, cx - 3.5, cy - 1.8);
    cairo_line_to(cr, cx, cy + 1.8);
    cairo_line_to(cr, cx + 3.5, cy - 1.8);
    cairo_stroke(cr);
}

void panel(cairo_t* cr, double w, double h, double fill, double frame, double highlight)
{
    // Corner radius 2.5 plus the 0.5 inset keeps each rounded corner inside a 3-point inset. This
    // leaves the stretched middle rows and columns as plain fill and straight frame.
    rounded_rect(cr, 0.5, 0.5, w - 1, h - 1, 2.5);
    cairo_set_source_rgb(cr, fill, fill, fill);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, frame, frame, frame);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // a faint top highlight inside the frame
    cairo_move_to(cr, 2.5, 1.5);
    cairo_line_to(cr, w - 2.5, 1.5);
    cairo_set_source_rgb(cr, highlight, highlight, highlight);
    cairo_stroke(cr);
}

void slider_handle(cairo_t* cr, double w, double h)
{
    // r = w/2 - 0.6 keeps the 0.8-point outline, which extends 0.4 outward, inside the image.
    const double cx = w / 2, cy = h / 2, r = w / 2 - 0.6;
    // The gradient runs from the top to the bottom of the image, light to darker.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.86, 0.86, 0.86);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.66, 0.66, 0.66);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    // The pattern is destroyed after the fill because the context keeps its own reference while it
    // is the source. The preserved circle is then stroked as the outline.
    cairo_pattern_destroy(p);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    cairo_set_line_width(cr, 0.8);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, 2.0, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
    cairo_fill(cr);
}

void check_mark(cairo_t* cr, double w, double h)
{
    set(cr, kCheck);
    cairo_set_line_width(cr, 2.2);
    // The points are fractions of the image size, so the mark scales with w and h. At 16 x 16 they
    // are (2.88, 8.32), (6.72, 12.16) and (13.44, 4.16).
    cairo_move_to(cr, w * 0.18, h * 0.52);
    cairo_line_to(cr, w * 0.42, h * 0.76);
    cairo_line_to(cr, w * 0.84, h * 0.26);
    cairo_stroke(cr);
}

void logo(cairo_t* cr, double w, double h)
{
    // three overlapping discs (red, green, blue) and the name
    const double cy = h / 2, r = 5.2;
    // ADD sums each disc's colour into what is already there, so overlaps brighten towards the
    // mixed colour instead of covering the disc below.
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    const rgb discs[] = {{0.85, 0.25, 0.25, 0.9}, {0.25, 0.75, 0.35, 0.9}, {0.25, 0.45, 0.9, 0.9}};
    const double dx[] = {6.5, 12.5, 9.5};
    const double dy[] = {-1.8, -1.8, 3.0};
    for (int i = 0; i < 3; ++i) {
        set(cr, discs[i]);
        // Disc centres are offset by half a point in x, and their y offsets are scaled by 0.8. The
        // first disc lands at (7, 8.56) for h = 20.
        cairo_arc(cr, dx[i] + 0.5, cy + dy[i] * 0.8, r, 0, 2 * kPi);
        cairo_fill(cr);
    }
    // The operator goes back to OVER so the text covers what lies under it rather than adding to
    // it.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12.5);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "TONVANE", &e);
    // The text starts at x = 22, right of the rightmost disc edge at 18.2. It is centred
    // vertically on its ink box, as in text_centred. Only the height is used, which is why w is
    // cast to void.
    cairo_move_to(cr, 22, cy - e.height / 2 - e.y_bearing);
    cairo_show_text(cr, "TONVANE");
    (void)w;
}

} // namespace

int main(int argc, char** argv)
{
    // The exit code is 2 for wrong usage, 1 if any file failed, and 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string d = argv[1];
    // Each &= keeps going after a failure, so every file is still attempted while one failure is
    // enough to make ok false.
    bool ok = true;
    // Icon sheets: cells of 16 x 16 points (the LUT button's cell is 36 x 16).
    ok &= write_icon(d, "help.png", 16, 16, 2, help_glyph);
    ok &= write_icon(d, "save.png", 16, 16, 2, save_glyph);
    ok &= write_icon(d, "delete.png", 16, 16, 2, delete_glyph);
    // Passing accent off and disabled on makes all four cells of this sheet the same grey.
    ok &= write_icon(d, "delete_disabled.png", 16, 16, 2, delete_glyph, false, true);
    // The 36 x 16 cell gives a 72 x 32 point sheet, which is 144 x 64 pixels at 2x.
    ok &= write_icon(d, "lut_export.png", 36, 16, 2, lut_glyph);
    // Both step sheets are drawn at factor 1, unlike the other icon sheets.
    ok &= write_icon(d, "step_back.png", 16, 16, 1,
                     [](cairo_t* cr, double w, double h, const rgb& c) { step_glyph(cr, w, h, c, true); });
    ok &= write_icon(d, "step_forward.png", 16, 16, 1,
                     [](cairo_t* cr, double w, double h, const rgb& c) { step_glyph(cr, w, h, c, false); });
    ok &= write_icon(d, "close.png", 16, 16, 2, close_glyph);
    ok &= write_icon(d, "reset.png", 16, 16, 2, reset_glyph);
    ok &= write_icon(d, "bypass.png", 16, 16, 2, bypass_glyph);
    // Button backgrounds hold two stacked states and are loaded at 1x.
    ok &= write_png(d + "/button.png", 23, 44, 1, [](cairo_t* cr) { button_background(cr, 23, 44); });
    ok &= write_png(d + "/button_lut.png", 46, 44, 1, [](cairo_t* cr) { button_background(cr, 46, 44); });
    // The closed and open menu states are separate files, each 160 x 22 points at 2x.
    ok &= write_png(d + "/preset_menu.png", 160, 22, 2, [](cairo_t* cr) { preset_menu(cr, 160, 22, false); });
    ok &= write_png(d + "/preset_menu_clicked.png", 160, 22, 2,
                    [](cairo_t* cr) { preset_menu(cr, 160, 22, true); });
    // Nine-part panels (insets 3) are loaded at 1x.
    ok &= write_png(d + "/panel_first.png", 12, 12, 1,
                    [](cairo_t* cr) { panel(cr, 12, 12, 54 / 255.0, 70 / 255.0, 62 / 255.0); });
    ok &= write_png(d + "/panel_top.png", 12, 12, 1,
                    [](cairo_t* cr) { panel(cr, 12, 12, 40 / 255.0, 62 / 255.0, 48 / 255.0); });
    ok &= write_png(d + "/slider_handle.png", 14, 14, 2, [](cairo_t* cr) { slider_handle(cr, 14, 14); });
    ok &= write_png(d + "/histogram_check.png", 16, 16, 2, [](cairo_t* cr) { check_mark(cr, 16, 16); });
    ok &= write_png(d + "/logo_small.png", 100, 20, 2, [](cairo_t* cr) { logo(cr, 100, 20); });
    return ok ? 0 : 1;
}
