// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/zahlbox.h"

#include <QInputMethodEvent>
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

// What a key press types, as the filter sees it: Enter, Escape and Backspace
// type their control characters, Ctrl with a letter types a control
// character, and other keys type their text. Keys that type nothing (arrows,
// Home, End, Tab, Delete, function keys) give an empty text and pass as they
// are.
QString typedText(const QKeyEvent *event)
{
    const int key = event->key();
    if (isEnter(key))
        return QStringLiteral("\r");
    if (key == Qt::Key_Escape)
        return QStringLiteral("\x1b");
    if (key == Qt::Key_Backspace)
        return QStringLiteral("\b");
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Delete) {
        // They type no character of their own; an odd layout's text counts.
        QString text = event->text();
        text.remove(u'\t');
        text.remove(QChar(0x7f));
        return text;
    }
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(char16_t(key - Qt::Key_A + 1)));
    const QString text = event->text();
    return text == QStringLiteral("\x7f") ? QString() : text;
}

// The characters of a typed text that the filter keeps, in their order. A
// backspace alone is the Backspace key; inside a longer text it is no
// character, and the edit box would insert it as one.
QString kept(const QString &text)
{
    QString result;
    for (const QChar c : text)
        if (TZahlbox::filterChar(c.unicode()) != 0)
            result += c;
    if (text.size() > 1)
        result.remove(u'\b');
    return result;
}

} // namespace

void TZahlbox::keyPressEvent(QKeyEvent *event)
{
    if (isEnter(event->key()) && !event->isAutoRepeat())
        enterPressedHere_ = true;

    // Every character the key types goes through the filter; a key can type
    // several at once (a composed sequence). When none is kept the box does
    // not react at all; otherwise the edit box sees the key with only the
    // kept characters.
    const QString typed = typedText(event);
    const QString keep = kept(typed);
    if (!typed.isEmpty() && keep.isEmpty()) {
        event->accept();
    } else if (keep == event->text()) {
        QLineEdit::keyPressEvent(event);
    } else {
        QKeyEvent narrowed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                           event->nativeVirtualKey(), event->nativeModifiers(), keep, event->isAutoRepeat());
        QLineEdit::keyPressEvent(&narrowed);
        event->setAccepted(narrowed.isAccepted());
    }
}

void TZahlbox::inputMethodEvent(QInputMethodEvent *event)
{
    // Text from an input method is typed too: only the digits and commas of
    // the committed text reach the box. Text being composed is not shown: a
    // box for digits has nothing to compose, and the edit box turns composed
    // text into blanks on Ctrl+Delete.
    QString commit = kept(event->commitString());
    commit.remove(u'\b');
    QList<QInputMethodEvent::Attribute> attributes;
    for (const QInputMethodEvent::Attribute &a : event->attributes())
        if (a.type == QInputMethodEvent::Selection)
            attributes << a;
    QInputMethodEvent filtered(QString(), attributes);
    filtered.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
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
