// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/accessible.h"
#include "toolkit/controls.h"

#include <QAccessibleWidget>

namespace tk {

namespace {

// What screen readers get of a picture or a page: a graphic, not an empty
// panel.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(QWidget *picture) : QAccessibleWidget(picture, QAccessible::Graphic) {}
};

// What screen readers get of a gauge: a progress bar whose value reads as its
// spoken text, also as its description for readers that show no values.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(Gauge *gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || t == QAccessible::Description)
            return gauge()->spokenText();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return gauge()->value(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return gauge()->maximum(); }
    QVariant minimumValue() const override { return gauge()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    Gauge *gauge() const { return static_cast<Gauge *>(widget()); }
};

QAccessibleInterface *accessibleFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String("tk::Picture") || key == QLatin1String("tk::PageView"))
        return new PictureAccessible(static_cast<QWidget *>(object));
    if (key == QLatin1String("tk::Gauge"))
        return new GaugeAccessible(static_cast<Gauge *>(object));
    // A game window reads as a window with its caption, not as a panel.
    if (key == QLatin1String("tk::Form"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tk
