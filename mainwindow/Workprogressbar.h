#pragma once

#include <QProgressBar>
#include <QString>

// The progress bar of the main window's work, with a text of its own: what
// the work is doing, also while how much is left is not known (where a plain
// progress bar shows no text).
class WorkProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

    void SetText(const QString& text) {
        if (text == Text) return;
        Text = text;
        update();
    }
    QString text() const override { return Text; }

private:
    QString Text;
};
