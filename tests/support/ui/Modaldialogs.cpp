#include "support/ui/Modaldialogs.h"

#include <QApplication>
#include <QTimer>

ModalVisit VisitModalDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& act,
                            LeftOpenDialog leftOpen) {
    ModalVisit visit;
    // The timer ends with this function: one that never fired cannot act later.
    QObject context;
    QTimer::singleShot(0, &context, [&] {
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
    });
    open();
    return visit;
}

void CloseLeftoverModalDialogs() {
    while (QPointer<QWidget> left = QApplication::activeModalWidget()) {
        left->close();
        // A dialog that refuses to close is hidden, which ends its loop all the same.
        if (left && left == QApplication::activeModalWidget()) left->hide();
    }
}
