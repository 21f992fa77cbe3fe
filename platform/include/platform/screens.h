#pragma once
// The screens of the display (RandR monitors) and the choice of the screen that
// a window lies on. Coordinates are the display's: origin top left, y down.

#include "platform/event_loop.h"

#include <vector>

namespace platform {

struct screen_rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const screen_rect&) const = default;
};

// All monitors, in the server's order; empty without a display.
std::vector<screen_rect> list_screens();
// The primary monitor, else the first; a zero rectangle without a display.
screen_rect main_screen();

// How a tie between screens that overlap a window equally is broken.
enum class overlap_tie { first_wins, later_wins };

// Index into screens of the screen whose overlap with area is largest, or -1
// when no screen overlaps it.
int best_overlap(const screen_rect& area, const std::vector<screen_rect>& screens, overlap_tie tie);

// Frame of a top-level window in display coordinates; false when the window is
// unknown or there is no display.
bool window_frame(native_handle window, screen_rect& frame);

// The screen that overlaps the window most; the main screen when the window is
// none, unknown, or overlaps no screen.
screen_rect screen_for_window(native_handle window, overlap_tie tie);

} // namespace platform
