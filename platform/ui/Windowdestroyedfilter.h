#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class QWidget;

namespace platform {

// Tells when the window manager destroys the window (a forced close): the
// window is then gone for good, and Qt goes on without it. Installed on the
// application; `destroyed` runs from the event loop that met the event.
class WindowDestroyedFilter : public QAbstractNativeEventFilter {
public:
    WindowDestroyedFilter(const QWidget& window, std::function<void()> destroyed);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    const QWidget& Window;
    std::function<void()> Destroyed;
};

}  // namespace platform
