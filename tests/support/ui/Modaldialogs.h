#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

// What became of the modal dialog that a test opened.
struct ModalVisit {
    QPointer<QDialog> Dialog;        // the dialog found as the active modal window, while it lives
    const QDialog* Shown = nullptr;  // the same, to compare with once it may be gone
    QWidget* Owner = nullptr;        // its parent widget when it was found
    bool LeftOpen = false;           // `act` did not end it; the driver did
};

// How the driver ends a dialog that `act` leaves open: hiding ends its loop
// without closing it; closing is what its close button requests.
enum class LeftOpenDialog { Hidden, Closed };

// Calls `open`, which shows a dialog modally (its exec() or a click that leads
// to one); once the dialog's loop runs, `act` works on it. A dialog that `act`
// leaves open is hidden or closed, so that `open` returns. When no modal
// dialog opens, `act` does not run.
ModalVisit VisitModalDialog(const std::function<void()>& open, const std::function<void(QDialog&)>& act,
                            LeftOpenDialog leftOpen = LeftOpenDialog::Hidden);

// Calls `press`, which must return before its dialog opens (the dialog opens
// from the event loop right after); once the dialog's loop runs, `act` works on
// it as above. Returns once the dialog is gone, with ReturnedAtOnce telling
// whether `press` returned before the dialog was shown. When no modal dialog
// opens within the event loop's next turns, `act` does not run.
struct LaterModalVisit : ModalVisit {
    bool ReturnedAtOnce = false;
};
LaterModalVisit VisitModalDialogOpenedLater(const std::function<void()>& press,
                                            const std::function<void(QDialog&)>& act,
                                            LeftOpenDialog leftOpen = LeftOpenDialog::Hidden);

// Closes every modal window a failed test left open, which would block the next test.
void CloseLeftoverModalDialogs();
