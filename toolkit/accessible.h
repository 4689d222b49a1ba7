// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What screen readers get of the toolkit's own widget kinds, of every control
// that shows an amount, and of the application itself.

#include <QString>

#include <optional>

class QWidget;

namespace tk {

// Installs, once per process, the factory that gives pictures, amounts and
// game windows their roles for screen readers, and the application its
// description. Their constructors call it, and so does the program before it
// makes its first window.
void installAccessibleFactory();

// A control that shows an amount (the points, the water, the climb, a bar of
// the race). Whatever it looks like, screen readers get it as a progress bar
// with its value and bounds, and with a spoken text that says what the value
// means, as its value text and, for readers that show no values, as its
// description. The control derives from its widget class first, then from
// this.
class Amount {
public:
    virtual ~Amount() = default;
    Amount(const Amount &) = delete;
    Amount &operator=(const Amount &) = delete;

    virtual int amount() const = 0;
    virtual int amountMinimum() const { return 0; }
    virtual int amountMaximum() const = 0;
    // The amount as a sentence: "zu 40 % voll".
    virtual QString amountSpoken() const = 0;

protected:
    // self is the control itself.
    explicit Amount(QWidget *self);
    // Tells screen readers the amount and its spoken text, when it differs
    // from the one last told: call it whenever the amount may have changed.
    void tellAmount();

private:
    QWidget *self_;
    std::optional<int> told_;
};

} // namespace tk
