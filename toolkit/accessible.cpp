// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/accessible.h"
#include "toolkit/qt_platform.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QWidget>

namespace tk {

namespace {

// What screen readers get of a picture or a page: a graphic, not an empty
// panel.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(QWidget *picture) : QAccessibleWidget(picture, QAccessible::Graphic) {}
};

// What screen readers get of an amount: a progress bar whose value reads as
// its spoken text, also as its description for readers that show no values.
class AmountAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    AmountAccessible(QWidget *widget, const Amount *amount)
        : QAccessibleWidget(widget, QAccessible::ProgressBar), amount_(amount)
    {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || t == QAccessible::Description)
            return amount_->amountSpoken();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return amount_->amount(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return amount_->amountMaximum(); }
    QVariant minimumValue() const override { return amount_->amountMinimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    const Amount *amount_;
};

// The application as screen readers list it: Qt describes it by the path of
// its program, which tells a listener nothing; this says what the game is.
class ApplicationAccessible : public QAccessibleApplication {
public:
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return kAppDescription;
        return QAccessibleApplication::text(t);
    }
};

QAccessibleInterface *accessibleFactory(const QString &key, QObject *object)
{
    if (object == QCoreApplication::instance())
        return new ApplicationAccessible;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Whatever its class: the water and the bars are no progress bars to
    // look at.
    if (const auto *amount = dynamic_cast<const Amount *>(object))
        return new AmountAccessible(widget, amount);
    if (key == QLatin1String("tk::Picture") || key == QLatin1String("tk::PageView"))
        return new PictureAccessible(widget);
    // A game window reads as a window with its caption, not as a panel.
    if (key == QLatin1String("tk::Form"))
        return new QAccessibleWidget(widget, QAccessible::Window);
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

Amount::Amount(QWidget *self) : self_(self)
{
    installAccessibleFactory();
}

void Amount::tellAmount()
{
    const int now = amount();
    if (told_ == now)
        return;
    told_ = now;
    QAccessibleValueChangeEvent value(self_, now);
    QAccessible::updateAccessibility(&value);
    // The spoken text is the description too, which screen readers keep
    // until they are told it changed.
    QAccessibleEvent spoken(self_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&spoken);
}

} // namespace tk
