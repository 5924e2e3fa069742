#include "support/ui/Modaldialogs.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// Acts on the active modal dialog, then ends it if `act` left it open.
void ActOnModalDialog(ModalVisit& visit, const std::function<void(QDialog&)>& act, LeftOpenDialog leftOpen) {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog == nullptr) {
        if (modal != nullptr) modal->hide();
        return;
    }
    visit.Dialog = dialog;
    visit.Shown = dialog;
    visit.Owner = dialog->parentWidget();
    if (act) act(*dialog);
    if (visit.Dialog && visit.Dialog->isVisible()) {
        visit.LeftOpen = true;
        if (leftOpen == LeftOpenDialog::Closed)
            visit.Dialog->close();
        else
            visit.Dialog->hide();
    }
}

}  // namespace

ModalVisit VisitModalDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& act,
                            LeftOpenDialog leftOpen) {
    ModalVisit visit;
    // The timer ends with this function: one that never fired cannot act later.
    QObject context;
    QTimer::singleShot(0, &context, [&] { ActOnModalDialog(visit, act, leftOpen); });
    open();
    return visit;
}

LaterModalVisit VisitModalDialogOpenedLater(const std::function<void()>& press,
                                            const std::function<void(QDialog&)>& act, LeftOpenDialog leftOpen) {
    LaterModalVisit visit;
    bool acted = false;
    // Looks for the dialog on every turn of whichever loop runs, its own included.
    QObject context;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, &context, [&] {
        if (acted || QApplication::activeModalWidget() == nullptr) return;
        acted = true;
        watch.stop();
        ActOnModalDialog(visit, act, leftOpen);
    });
    press();
    visit.ReturnedAtOnce = QApplication::activeModalWidget() == nullptr && !acted;
    watch.start();
    // The dialog's loop has ended once `acted`; a few idle turns without a dialog mean none opens.
    for (int idleTurns = 0; !acted && idleTurns < 50; ++idleTurns)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    QCoreApplication::processEvents();  // what the dialog's end left queued
    return visit;
}

void CloseLeftoverModalDialogs() {
    while (QPointer<QWidget> left = QApplication::activeModalWidget()) {
        left->close();
        // A dialog that refuses to close is hidden, which ends its loop all the same.
        if (left && left == QApplication::activeModalWidget()) left->hide();
    }
}
