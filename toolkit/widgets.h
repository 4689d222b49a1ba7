// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small widgets and helpers the screens are laid out with. Every control is a
// standard Qt widget of its kind, so accessibility tools read it as usual.

#include <QColor>
#include <QFont>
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
// decoded once and then shared.
QPixmap loadPicture(const QString &resource, bool transparent);

// The program's icon, shared by the settings and the level windows.
QIcon gameIcon();

// A button glyph from the resources (see loadPicture). On screens scaled by
// a factor it is scaled pixel by pixel, so its edges stay sharp instead of
// being blurred; it is decoded when first drawn.
QIcon glyphIcon(const QString &resource, bool transparent);

// A label with a Tag, as the task label keeps its expected answer there.
class Label : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

private:
    int tag_ = 0;
};

// A picture control: stretched to its box or drawn at its own size from the
// top left. The picture is decoded when it is first painted, so windows that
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
    bool transparent_ = false;
    Fit fit_ = Stretch;
};

// A points gauge: a horizontal bar filling from the left, no border, no text.
class Gauge : public QProgressBar {
    Q_OBJECT
public:
    explicit Gauge(QWidget *parent);
    void setColours(const QColor &fill, const QColor &back);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_ = Qt::black;
    QColor back_ = Qt::gray;
};

// A push button that never takes the keyboard focus.
class SpeedButton : public QPushButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent);
};

} // namespace tk
