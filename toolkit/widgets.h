// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small widgets and helpers the screens are laid out with. Every control is a
// standard Qt widget of its kind, so accessibility tools read it as usual.

#include <QColor>
#include <QFocusFrame>
#include <QFont>
#include <QPointer>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace tk {

// The window font of the layouts: a sans of 11 px character height, with
// narrow letters so the designed label widths hold their texts.
QFont sansFont(int pixelSize = 11, bool bold = false);
// The task fonts, a monospace.
QFont monoFont(int pixelSize, bool bold, bool italic);

// Sets a window's or control's background colour and fills it.
void setGround(QWidget *widget, const QColor &colour);
// Sets the text colour of a label or button.
void setTextColour(QWidget *widget, const QColor &colour);

// A picture from the resources; with transparent set, the colour of its
// bottom-left pixel is see-through wherever it occurs. Each picture is
// decoded once and then shared. For a screen whose device pixel ratio is
// above 1 the picture's drawing at twice the size ("name@2x.png" beside it)
// is taken where there is one: its pixmap has the ratio 2, so it covers
// the same size on screen with finer pixels. At ratio 1 it is not read.
QPixmap loadPicture(const QString &resource, bool transparent, qreal ratio = 1);

// The program's icon, shared by the settings and the level windows.
QIcon gameIcon();

// A button glyph from the resources (see loadPicture). On dense screens it
// is drawn from its drawing at twice the size; any scaling left over is
// pixel by pixel, so its edges stay sharp instead of being blurred. It is
// decoded when first drawn.
QIcon glyphIcon(const QString &resource, bool transparent);

// A label with a Tag, as the task label keeps its expected answer there.
// With a halo colour set, its plain text stands on a ring of that colour one
// pixel wide, so it reads over whatever ground lies behind the label; the
// text itself, as screen readers get it, is unchanged.
class Label : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setHalo(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int tag_ = 0;
    QColor halo_; // invalid: no halo
};

// A picture control: stretched to its box or drawn at its own size from the
// top left. Screen readers see it as a picture with its accessible name. The picture is decoded when it is first painted, so windows that
// are never shown cost nothing at start-up. A click runs onClick.
class Picture : public QWidget {
    Q_OBJECT
public:
    enum Fit { Stretch, OwnSize };
    explicit Picture(QWidget *parent);
    void setPicture(const QString &resource, bool transparent, Fit fit);
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString resource_;
    QPixmap pixmap_;
    qreal ratio_ = 0; // the device pixel ratio pixmap_ was chosen for
    bool transparent_ = false;
    Fit fit_ = Stretch;
};

// A points gauge: a horizontal bar filling from the left, no border, no text.
// Screen readers get its value as a text made from spokenFormat, with %1 the
// value and %2 the maximum.
class Gauge : public QProgressBar {
    Q_OBJECT
public:
    explicit Gauge(QWidget *parent);
    void setColours(const QColor &fill, const QColor &back);
    void setSpokenFormat(const QString &format) { spokenFormat_ = format; }
    QString spokenText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_ = Qt::black;
    QColor back_ = Qt::gray;
    QString spokenFormat_ = QStringLiteral("%1 / %2");
};

// A push button that a mouse click leaves the keyboard focus where it was;
// Tab reaches it, and Space or Enter presses it.
class SpeedButton : public QPushButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent);
};

// Enter and Return press the button when it has the focus, as Space does. A
// held key's repeats do not: a key held down from a box that just closed
// must not press a button that has just come up.
void pressOnEnter(QAbstractButton *button);

// In a group of exclusive radio buttons, Tab enters the group at the checked
// one and leaves it with the next Tab; the arrow keys move between them.
void tabToChecked(const QList<QAbstractButton *> &group);

// The focus frame of one window: a ring around whatever has the keyboard
// focus in it, in a colour chosen to stand out from the window's ground, with
// a thin edge in black or white (whichever is further from that colour) so
// it shows on any picture behind. It takes no input and is left out of what
// screen readers see.
class FocusRing : public QFocusFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 3; // pixels outside the focused control

    explicit FocusRing(QWidget *window);
    void setColour(const QColor &colour);
    QColor colour() const { return colour_; }
    QColor edgeColour() const;
    // The control it surrounds, or null.
    QWidget *target() const { return target_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *widget);
    void place();

    QWidget *window_;
    QPointer<QWidget> target_;
    QColor colour_ = Qt::yellow;
};

} // namespace tk
