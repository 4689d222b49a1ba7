#include "components/zahlbox.h"

#include <QKeyEvent>

TZahlbox::TZahlbox(QWidget *parent) : QLineEdit(parent) {}

char16_t TZahlbox::filterChar(char16_t c)
{
    if ((c >= u'0' && c <= u'9') || c == u',' || c == u'\b')
        return c;
    return 0;
}

namespace {

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The character a key press types, as the filter sees it; 0 for keys that
// type nothing (arrows, Home, End, Delete, function keys) and so pass as they
// are. Ctrl with a letter types a control character.
char16_t typedChar(const QKeyEvent *event)
{
    const int key = event->key();
    if (isEnter(key))
        return u'\r';
    if (key == Qt::Key_Escape)
        return 0x1b;
    if (key == Qt::Key_Backspace)
        return u'\b';
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete)
        return 0;
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<char16_t>(key - Qt::Key_A + 1);
    const QString text = event->text();
    if (text.isEmpty())
        return 0;
    const char16_t c = text.front().unicode();
    return c == 0x7f ? 0 : c;
}

} // namespace

void TZahlbox::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event->key()) && !event->isAutoRepeat())
        enterPressedHere_ = true;
    const char16_t c = typedChar(event);
    if (c != 0 && filterChar(c) == 0) {
        event->accept(); // dropped: the box does not react at all
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TZahlbox::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    if (event->isAutoRepeat())
        return;
    int key = isEnter(event->key()) ? kVkReturn : event->key();
    if (key == kVkReturn) {
        // An Enter that closed a box elsewhere releases here: not an answer.
        if (!enterPressedHere_)
            return;
        enterPressedHere_ = false;
    }
    if (onKeyUp)
        onKeyUp(key);
}

void TZahlbox::focusOutEvent(QFocusEvent *event)
{
    // A box opened by the answer check takes the focus: the Enter that
    // dismisses it is not ours.
    enterPressedHere_ = false;
    QLineEdit::focusOutEvent(event);
}
