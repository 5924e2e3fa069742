#pragma once

#include <functional>

class QObject;

namespace platform {

// SIGTERM, SIGINT and SIGHUP no longer end the program at once: `handle` is
// called with the signal's number from `context`'s event loop. Where the
// signals cannot be routed there, they keep their default action.
void OnTerminationSignal(QObject* context, std::function<void(int)> handle);

}  // namespace platform
