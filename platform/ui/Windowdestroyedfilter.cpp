/*
 * Watches raw XCB events for the DestroyNotify of one widget's native window and runs the callback
 * when one arrives.
 */
#include "platform/ui/Windowdestroyedfilter.h"

#include <QWidget>

#include <cstdint>
#include <cstring>

namespace platform {

WindowDestroyedFilter::WindowDestroyedFilter(const QWidget& window, std::function<void()> destroyed)
    : Window(window), Destroyed(std::move(destroyed)) {}

bool WindowDestroyedFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only XCB events are inspected, so on other platforms the callback never runs.
    if (eventType != "xcb_generic_event_t") return false;
    // The X protocol's DestroyNotify: response type 17, the window's id at byte 8.
    const auto* bytes = static_cast<const unsigned char*>(message);
    constexpr unsigned char destroyNotify = 17;
    // The top bit marks an event sent by another client and is masked off; a window not yet
    // created is skipped, since winId would create one.
    if ((bytes[0] & 0x7f) != destroyNotify || !Window.testAttribute(Qt::WA_WState_Created)) return false;
    std::uint32_t destroyed = 0;
    std::memcpy(&destroyed, bytes + 8, sizeof destroyed);
    if (destroyed == static_cast<std::uint32_t>(Window.winId())) Destroyed();
    // The event is never consumed, so Qt still handles it.
    return false;
}

}  // namespace platform
