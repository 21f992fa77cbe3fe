/*
 * Runs a repeating platform timer that, on each firing, either calls a stored callback or notifies
 * a target object with kMsgTimer; the callback wins when both are set. start registers with the
 * event loop only while no timer id is held, and stop removes the timer and clears the id. The
 * destructor stops the timer, so the registered lambda that captures this is removed before the
 * object goes. Call::later builds a one-shot timer on top of this.
 */
#include "vstgui/lib/cvstguitimer.h"

#include "platform/event_loop.h"

namespace VSTGUI {

IdStringPtr CVSTGUITimer::kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* timerObject, uint32_t fireTime, bool doStart)
    : fireTime(fireTime), timerObject(timerObject)
{
    if (doStart)
        start();
}

CVSTGUITimer::CVSTGUITimer(const CallbackFunc& callback, uint32_t fireTime, bool doStart)
    : fireTime(fireTime), callbackFunc(callback)
{
    if (doStart)
        start();
}

CVSTGUITimer::~CVSTGUITimer()
{
    stop();
}

bool CVSTGUITimer::start()
{
    // A zero id means not running, so calling start twice registers only one timer. A failed
    // registration leaves the id at zero and returns false.
    if (timerId == 0)
        timerId = platform::add_timer(fireTime, [this] { fire(); });
    return timerId != 0;
}

bool CVSTGUITimer::stop()
{
    if (timerId == 0)
        return false;
    platform::remove_timer(timerId);
    timerId = 0;
    return true;
}

bool CVSTGUITimer::setFireTime(uint32_t newFireTime)
{
    if (newFireTime == fireTime)
        return false;
    // stop's result tells whether the timer was running. The new interval takes effect by
    // registering again, and a stopped timer stays stopped.
    const bool wasRunning = stop();
    fireTime = newFireTime;
    if (wasRunning)
        start();
    return true;
}

void CVSTGUITimer::fire()
{
    SharedPointer<CVSTGUITimer> keep(this);  // a callback may drop the last reference
    if (callbackFunc)
        callbackFunc(this);
    else if (timerObject)
        timerObject->notify(this, kMsgTimer);
}

namespace Call {
void later(const std::function<void()>& func, uint32_t delayMs)
{
    // The timer owns itself. Its callback stops it before running func, so it fires once, and
    // forget drops the creation reference whether func returns or throws. fire's own reference
    // keeps the object alive until the callback returns.
    auto* timer = new CVSTGUITimer(
        [func](CVSTGUITimer* t) {
            t->stop();
            try {
                func();
            } catch (...) {
                t->forget();  // the one-shot timer is not left behind
                throw;
            }
            t->forget();
        },
        delayMs, true);
    (void)timer;
}
} // namespace Call

} // namespace VSTGUI
