/*
 * Process-wide state behind free functions: the title message boxes carry, and a termination flag
 * that TerminateApplication sets even with no application object, queuing a quit only when one
 * exists.
 */
#include "platform/ui/Application.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

namespace {

bool TerminateRequested = false;
QString Title;

}  // namespace

void SetApplicationTitle(const QString& title) {
    Title = title;
}

QString ApplicationTitle() {
    return Title;
}

void TerminateApplication() {
    TerminateRequested = true;
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool ApplicationTerminateRequested() {
    return TerminateRequested;
}

void ResetApplicationTerminateRequest() {
    TerminateRequested = false;
}

}  // namespace platform
