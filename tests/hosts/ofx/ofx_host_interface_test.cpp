// The OpenFX host object on its own: identity, and the set of parameters
// changed inside the plug-in that the adapter writes back.

#include "ofx_adapter.h"
#include "ofx_host_interface.h"

#include "shared/cparameter_continuous_v1.h"
#include "test_display.h"
#include "tonvane/tonvane.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>

namespace tonvane_ofx {
// Tests the OpenFX host interface object on its own, paired with one effect. effect_with_host
// builds an effect, builds a host around it and initializes the effect with that host, so
// parameter changes the effect makes reach the host. The tests check the host's fixed identity
// answers, that its host window is the focused top-level X11 window tagged with this process's id,
// that its language follows LC_ALL at each call, and that parameters changed inside the plug-in
// are queued once each and popped by index until -1. make_effect_component gives the adapter's
// component factory a new effect.
std::shared_ptr<qv1::icomponent_v1> make_effect_component() { return std::make_shared<qv1::tonvane>(); }
} // namespace tonvane_ofx

namespace {

// Fixture pairing a fresh effect and host per test; host is constructed from effect, which works
// only because effect is declared first and members initialize in declaration order.
struct effect_with_host {
    std::shared_ptr<qv1::tonvane> effect = std::make_shared<qv1::tonvane>();
    std::shared_ptr<qv1::ofx_host_interface> host = std::make_shared<qv1::ofx_host_interface>(effect);
    effect_with_host() { effect->initialize(host); }

    // Changes a parameter as the plug-in itself would: the false second argument marks the change
    // as not taken from the host, the kind the host records as dirty. The cast is not checked, so
    // the name must be a continuous parameter.
    void set_inside(const char* name, float v)
    {
        std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(effect->get_parameter(std::string(name)))
            ->set_value(v, false);
    }
    // Linear search by name; -1 for an unknown name, the same value pop_dirty_param gives for an
    // empty queue, so a misspelt name would compare equal to "nothing left".
    int index_of(const char* name)
    {
        for (int i = 0; i < effect->get_parameter_count(); ++i)
            if (effect->get_parameter(i)->get_name() == name)
                return i;
        return -1;
    }
};

TEST(OfxHostInterface, Identity)
{
    effect_with_host e;
    EXPECT_EQ(e.host->get_type(), 6);
    EXPECT_EQ(e.host->get_vendor(), "OFX");
    EXPECT_EQ(e.host->get_name(), "OFX Host");
    const qv1::version_info v = e.host->get_version();
    // Summing the four parts checks them in one line; the expected total is zero.
    EXPECT_EQ(v.major + v.minor + v.patch + v.build, 0);
    // Asked with a null out pointer, the host answers false.
    EXPECT_FALSE(e.host->get_host_window(nullptr));
}

TEST(OfxHostInterface, HostWindowIsTheFocusedTopLevelWindow)
{
    Display* display = test_support::require_display();
    if (!display)
        return;
    // The host's own window with a child widget that holds the focus.
    const Window root = DefaultRootWindow(display);
    // A top-level frame under the root window and a small child widget inside it; the child, not
    // the frame, receives the focus.
    const Window frame = XCreateSimpleWindow(display, root, 10, 10, 200, 100, 0, 0, 0);
    const Window widget = XCreateSimpleWindow(display, frame, 5, 5, 50, 20, 0, 0, 0);
    const unsigned long pid = static_cast<unsigned long>(::getpid());
    // Sets _NET_WM_PID to this process's id as one 32-bit CARDINAL; Xlib takes format-32 data as
    // an array of long, hence the unsigned long.
    XChangeProperty(display, frame, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapWindow(display, frame);
    XMapWindow(display, widget);
    // The map must reach the server before the focus request, since X refuses focus on a window
    // that is not yet viewable.
    XSync(display, False);
    XSetInputFocus(display, widget, RevertToParent, CurrentTime);
    XSync(display, False);
    effect_with_host e;
    void* window = nullptr;
    ASSERT_TRUE(e.host->get_host_window(&window));
    // The answer is the frame that owns the focused widget, not the widget itself.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(window), frame);
    XDestroyWindow(display, frame);
    XSync(display, False);
}

TEST(OfxHostInterface, LanguageFollowsTheLocale)
{
    struct language_case {
        const char* lang;
        qv1::language_id id;
    };
    effect_with_host e;
    // fr_FR expects English: a locale with no language of its own falls back to English.
    for (const language_case& c : {language_case{"de_DE.UTF-8", qv1::language_german},
                                   language_case{"en_GB.UTF-8", qv1::language_english},
                                   language_case{"fr_FR.UTF-8", qv1::language_english}}) {
        ::setenv("LC_ALL", c.lang, 1);
        // One host is asked after every setenv, so the language is read from the environment on
        // each call rather than once.
        EXPECT_EQ(e.host->get_language(), c.id) << c.lang;
    }
    ::unsetenv("LC_ALL");
}

TEST(OfxHostInterface, ChangesInsideThePluginAreRecordedOnceInIndexOrder)
{
    effect_with_host e;
    // Nothing changed yet: the empty queue answers -1.
    EXPECT_EQ(e.host->pop_dirty_param(), -1);
    e.set_inside("Gamma", 1.2f);
    // A second change to the same parameter adds no second entry.
    e.set_inside("Gamma", 1.3f);
    e.set_inside("Hi-Color", 0.7f);
    // Values taken from the host are never written back to it.
    std::dynamic_pointer_cast<qv1::cparameter_continuous_v1>(e.effect->get_parameter(std::string("Saturation")))
        ->set_value(0.5f, true);
    // An event naming no parameter is still passed on, and records nothing.
    e.host->notify(qv1::event{qv1::event_parameter_changed, qv1::make_uid("no such parameter")});
    EXPECT_TRUE(e.host->component_is_dirty());
    // Hi-Color comes out before Gamma although it was set later: entries leave by parameter index,
    // not by the order of the changes.
    EXPECT_EQ(e.host->pop_dirty_param(), e.index_of("Hi-Color"));
    EXPECT_EQ(e.host->pop_dirty_param(), e.index_of("Gamma"));
    EXPECT_EQ(e.host->pop_dirty_param(), -1);
}

} // namespace
