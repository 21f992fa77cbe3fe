#pragma once

#include "vstgui/lib/vstguibase.h"

#include <cstdint>
#include <functional>

namespace VSTGUI {

// A periodic timer on the process's event pump: it ticks inside any loop that
// pumps events (modal dialogs included).
class CVSTGUITimer : public CBaseObject {
public:
    using CallbackFunc = std::function<void(CVSTGUITimer*)>;

    // The target gets notify(timer, kMsgTimer) on each tick; it is not retained.
    CVSTGUITimer(CBaseObject* timerObject, uint32_t fireTime = 100, bool doStart = false);
    CVSTGUITimer(const CallbackFunc& callback, uint32_t fireTime = 100, bool doStart = true);
    ~CVSTGUITimer() override;

    virtual bool start();
    virtual bool stop();
    bool isRunning() const { return timerId != 0; }
    bool setFireTime(uint32_t newFireTime);
    uint32_t getFireTime() const { return fireTime; }

    static IdStringPtr kMsgTimer;

private:
    void fire();

    uint32_t fireTime;
    std::uint64_t timerId = 0;
    CBaseObject* timerObject = nullptr;
    CallbackFunc callbackFunc;
};

namespace Call {
// Runs func once after delayMs, from the event pump.
void later(const std::function<void()>& func, uint32_t delayMs = 10);
} // namespace Call

} // namespace VSTGUI
