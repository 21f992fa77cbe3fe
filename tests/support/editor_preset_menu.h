#pragma once
// Where a user finds the editor's preset menu, and how to see that its drawn
// list is open, for suites that drive the real editor with real input.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace test_support {

// The editor's right-hand column (toolbar and panel); the preview fills the rest.
inline constexpr int editor_column_width = 494;

// The preset menu's opener in the toolbar's lower row (from 32 to 64): the
// right end of the 160 wide menu that starts 20 into the column.
inline constexpr int menu_opener_x_from_column = 20 + 160 - 8;
inline constexpr int menu_opener_y = 32 + 16;

// Pixels of the drawn menu's background, (47, 47, 47) nearly opaque, in the
// column below the preset menu of an editor's picture (0xRRGGBB, rows top
// first). Grows by thousands while the menu's list is open.
inline std::size_t preset_menu_list_pixels(const std::vector<unsigned>& shot, int width, int height)
{
    constexpr unsigned background = 0x2f2f2f;
    std::size_t count = 0;
    for (int y = 32; y < std::min(height, 200); ++y)
        for (int x = std::max(0, width - editor_column_width); x < width; ++x) {
            const unsigned p = shot[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(static_cast<int>((p >> shift) & 0xff) -
                                        static_cast<int>((background >> shift) & 0xff)) <= 2;
            count += near ? 1 : 0;
        }
    return count;
}

} // namespace test_support
