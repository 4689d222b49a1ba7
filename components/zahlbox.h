// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The digits-only answer box of every level.

#include <QLineEdit>
#include <cstdint>
#include <functional>

class TZahlbox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int32_t OutZahl READ OutZahl)
public:
    explicit TZahlbox(QWidget *parent);

    // Never set by anything: always 0.
    int32_t OutZahl() const { return outZahl_; }

    // The character filter: keeps the digits, the comma and backspace;
    // every other character becomes 0, no character at all.
    static char16_t filterChar(char16_t c);

    // Key release, with the key code in and out (13 is Enter). An Enter
    // release only counts when its press went to this box too.
    std::function<void(int &key)> onKeyUp;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int32_t outZahl_ = 0;
    bool enterPressedHere_ = false;
};

// Key code of Enter in the key-release handlers.
inline constexpr int kVkReturn = 13;
