#pragma once
// The two ways a view leaves the user's sight: hidden, or fully transparent
// while still visible. Views that act only for the user treat both alike.

#include "vstgui/lib/cview.h"

namespace widgets_test {

struct view_hiding {
    const char* what;
    void (*hide)(VSTGUI::CView*);
    void (*show)(VSTGUI::CView*);
};

inline constexpr view_hiding view_hidings[] = {
    {"hidden", [](VSTGUI::CView* v) { v->setVisible(false); }, [](VSTGUI::CView* v) { v->setVisible(true); }},
    {"transparent", [](VSTGUI::CView* v) { v->setAlphaValue(0.f); },
     [](VSTGUI::CView* v) { v->setAlphaValue(1.f); }},
};

} // namespace widgets_test
