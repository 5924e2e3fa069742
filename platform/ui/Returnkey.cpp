/*
 * Lets a focused button respond to Return and Enter: ClickOnReturn installs a ReturnClicks filter
 * on the button, which watches the button's key presses and clicks it.
 */
#include "platform/ui/Returnkey.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace platform {

namespace {

class ReturnClicks : public QObject {
public:
    // Parented to the button, so the filter is deleted together with it.
    explicit ReturnClicks(QAbstractButton* button) : QObject(button), Button(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != Button || event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Only a fresh press with no modifier but the keypad one counts, so holding the key down
        // clicks once.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat()
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (Button->isEnabled()) Button->click();
        // The key is consumed even when the button is disabled, so it goes no further.
        return true;
    }

private:
    QAbstractButton* Button;
};

}  // namespace

void ClickOnReturn(QAbstractButton* button) {
    button->installEventFilter(new ReturnClicks(button));
}

}  // namespace platform
