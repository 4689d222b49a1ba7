// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the answer box with what a child can do to it: any key with any
// modifiers, an occasional odd text from the keyboard layout, an input
// method, the clipboard, and the context menu's actions. After every step only digits,
// commas and characters that were put on the clipboard may be in the box; a
// key press that types a character the box refuses changes nothing at all; and
// each Enter pressed and released in the box reaches the level's handler once.

#include "components/zahlbox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool more() const { return pos_ < size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // A short text: a byte below 0x80 is that ASCII character, a higher one
    // starts a UTF-16 code unit from the next byte.
    QString text()
    {
        QString s;
        for (int n = byte() % 12; n > 0 && more(); --n) {
            const uint8_t b = byte();
            s += QChar(b < 0x80 ? char16_t(b) : char16_t((b & 0x7f) << 8 | byte()));
        }
        return s;
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

struct Key {
    int key;
    char16_t text; // what the key types without modifiers; 0 for none
};

// Keys that type something, keys that edit or move, and the keys of clipboard
// and undo that some keyboards have.
const Key kKeys[] = {
    {Qt::Key_0, u'0'},      {Qt::Key_1, u'1'},          {Qt::Key_5, u'5'},          {Qt::Key_9, u'9'},
    {Qt::Key_Comma, u','},  {Qt::Key_Period, u'.'},     {Qt::Key_Minus, u'-'},      {Qt::Key_Plus, u'+'},
    {Qt::Key_Space, u' '},  {Qt::Key_A, u'a'},          {Qt::Key_C, u'c'},          {Qt::Key_V, u'v'},
    {Qt::Key_X, u'x'},      {Qt::Key_Z, u'z'},          {Qt::Key_Y, u'y'},          {Qt::Key_K, u'k'},
    {Qt::Key_U, u'u'},      {Qt::Key_W, u'w'},          {Qt::Key_H, u'h'},          {Qt::Key_I, u'i'},
    {Qt::Key_Dollar, u'$'}, {Qt::Key_Adiaeresis, u'ä'}, {Qt::Key_ssharp, u'ß'},     {Qt::Key_Return, u'\r'},
    {Qt::Key_Enter, u'\r'}, {Qt::Key_Escape, 0x1b},     {Qt::Key_Backspace, u'\b'}, {Qt::Key_Tab, u'\t'},
    {Qt::Key_Delete, 0x7f}, {Qt::Key_Left, 0},          {Qt::Key_Right, 0},         {Qt::Key_Home, 0},
    {Qt::Key_End, 0},       {Qt::Key_Insert, 0},        {Qt::Key_Paste, 0},         {Qt::Key_Cut, 0},
    {Qt::Key_Copy, 0},      {Qt::Key_Undo, 0},          {Qt::Key_Redo, 0},          {Qt::Key_F2, 0},
    {Qt::Key_unknown, 0},
};

bool isDigitOrComma(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u',';
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The text a real keyboard sends with the key and modifiers: Ctrl with a
// letter is a control character, Shift makes a letter capital.
QString typed(const Key &k, Qt::KeyboardModifiers mods)
{
    if (k.text == 0)
        return {};
    const bool letter = k.key >= Qt::Key_A && k.key <= Qt::Key_Z;
    if (letter && (mods & Qt::ControlModifier))
        return QString(QChar(char16_t(k.key - Qt::Key_A + 1)));
    if (letter && (mods & Qt::ShiftModifier))
        return QString(QChar(k.text).toUpper());
    return QString(QChar(k.text));
}

// Whether the press types only characters the box must refuse: Enter,
// Escape, a control character from Ctrl and a letter, or, without Ctrl, Alt
// or Meta, a text with no digit, comma or backspace in it.
bool typesRefused(int key, Qt::KeyboardModifiers mods, const QString &text)
{
    if (isEnter(key) || key == Qt::Key_Escape)
        return true;
    const auto held = mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::ControlModifier && key >= Qt::Key_A && key <= Qt::Key_Z)
        return true;
    if (held || text.isEmpty() || text == QStringLiteral("\x7f") || key == Qt::Key_Delete || key == Qt::Key_Tab
        || key == Qt::Key_Backspace)
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) { return isDigitOrComma(c) || c == u'\b'; });
}

struct State {
    QString text;
    int cursor;
    int selectionStart;
    QString selected;
    bool undo;
    bool redo;
    bool operator==(const State &) const = default;
};

State stateOf(const TZahlbox &box)
{
    return {box.text(),         box.cursorPosition(),  box.selectionStart(),
            box.selectedText(), box.isUndoAvailable(), box.isRedoAvailable()};
}

[[noreturn]] void fail(const char *what, const TZahlbox &box)
{
    std::fprintf(stderr, "%s; the box holds:", what);
    for (const QChar c : box.text())
        std::fprintf(stderr, " U+%04X", c.unicode());
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_zahlbox";
    static char *argv[] = {name, nullptr};
    // Qt cannot tear its application down from inside exit(), where libFuzzer
    // ends: the process leaves it to the operating system and ends at the
    // first exit handler, with libFuzzer's status. Crashes and sanitizer
    // findings end the process before that; leaks are checked per input.
    new QApplication(argc, argv);
    on_exit([](int status, void *) { std::_Exit(status); }, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    std::set<char16_t> pasted;

    TZahlbox box(nullptr);
    int enters = 0;
    bool enterHeld = false;
    box.onKeyUp = [&](int &key) {
        if (key == kVkReturn)
            ++enters;
    };

    while (in.more()) {
        const uint8_t op = in.byte();
        switch (op % 9) {
        case 0:
        case 1:
        case 2:
        case 3: { // a key pressed and released, or only one of the two
            const Key &k = kKeys[in.byte() % std::size(kKeys)];
            const uint8_t m = in.byte();
            Qt::KeyboardModifiers mods;
            if (m & 1)
                mods |= Qt::ShiftModifier;
            if (m & 2)
                mods |= Qt::ControlModifier;
            if (m & 4)
                mods |= Qt::AltModifier;
            if (m & 8)
                mods |= Qt::MetaModifier;
            if (m & 16)
                mods |= Qt::KeypadModifier;
            // Now and then the layout types something unexpected.
            const QString text = (m & 0xc0) == 0xc0 ? in.text() : typed(k, mods);
            const bool press = (op & 0x30) != 0x10;
            const bool release = (op & 0x30) != 0x20;
            const bool autoRepeat = (op & 0xc0) == 0xc0;

            const State before = stateOf(box);
            if (press) {
                QKeyEvent event(QEvent::KeyPress, k.key, mods, text, autoRepeat);
                QCoreApplication::sendEvent(&box, &event);
                if (typesRefused(k.key, mods, text) && !(stateOf(box) == before))
                    fail("a refused character changed the box", box);
                if (isEnter(k.key) && !autoRepeat)
                    enterHeld = true;
            }
            if (release) {
                const int entersBefore = enters;
                QKeyEvent event(QEvent::KeyRelease, k.key, mods, text, autoRepeat);
                QCoreApplication::sendEvent(&box, &event);
                // Only the release of an Enter pressed here is an answer.
                const bool answer = isEnter(k.key) && !autoRepeat && enterHeld;
                if (enters != entersBefore + (answer ? 1 : 0))
                    fail(answer ? "Enter did not reach the level" : "a key release counted as Enter", box);
                if (isEnter(k.key) && !autoRepeat)
                    enterHeld = false;
            }
            break;
        }
        case 4: { // something is copied elsewhere
            const QString text = in.text();
            for (QChar c : text)
                pasted.insert(c.unicode());
            clipboard->setText(text);
            break;
        }
        case 5: // the context menu's Paste
            box.paste();
            break;
        case 6: { // the context menu's other actions; not Redo: Qt 6.4's
            // edit box can leave its cursor past the end on Redo after many
            // Undos, and then pads what is typed next with blanks
            switch (in.byte() % 5) {
            case 0:
                box.undo();
                break;
            case 1:
                box.cut();
                break;
            case 2:
                box.copy();
                break;
            case 3:
                box.del();
                break;
            case 4:
                box.selectAll();
                break;
            }
            break;
        }
        case 7: // the level takes the answer and empties the box
            box.clear();
            break;
        case 8: { // an input method composes and commits text
            QInputMethodEvent event(in.text(), {});
            event.setCommitString(in.text());
            QCoreApplication::sendEvent(&box, &event);
            break;
        }
        }
        for (QChar c : box.text())
            if (!isDigitOrComma(c) && !pasted.count(c.unicode()))
                fail("a character that was neither typed legally nor pasted is in the box", box);
    }
    return 0;
}
