/*
 * Gives painted widgets a name, a role and actions for assistive technology. The Mark functions
 * file a widget's callbacks in one table, and a factory installed by the first marking looks the
 * widget up there when Qt asks for its accessible interface. That interface runs the callbacks at
 * each query, so a control need only announce value changes. The table has no lock: marking
 * belongs on the GUI thread.
 */
#include "platform/forms/Accessible.h"

#include "platform/forms/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <utility>

namespace orvo::forms {
namespace {

// name is called unchecked, so each marking sets it. press and value may be empty, meaning no
// action or no value; maximum must come with value, as only value is tested before both are
// called.
struct Marking {
    QAccessible::Role role = QAccessible::Client;
    std::function<QString()> name;
    std::function<void()> press;
    std::function<int()> value;
    std::function<int()> maximum;
};

QHash<const QObject*, Marking>& Markings() {
    static QHash<const QObject*, Marking> markings;
    return markings;
}

class MarkedControl : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // The marking is copied: marking a widget again does not alter an interface that already
    // exists.
    MarkedControl(QWidget* w, const Marking& m) : QAccessibleWidget(w, m.role), marking_(m) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return marking_.name();
        // Position 30 of 120 reads as "30/120".
        if (t == QAccessible::Value && marking_.value)
            return QString::number(marking_.value()) + "/" + QString::number(marking_.maximum());
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        return marking_.press ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        // A hidden or disabled picture takes no click from the pointer either.
        if (action != pressAction() || !marking_.press || !widget()->isVisible() || !widget()->isEnabled()) return;
        // Later, from the loop: the command may show a modal dialog, and the
        // caller waits for its answer until the action returns.
        QPointer<QWidget> control = widget();
        QMetaObject::invokeMethod(
            control, [control, press = marking_.press] { if (control) press(); }, Qt::QueuedConnection);
    }

    // The value methods below call their functions unchecked and rely on this test. The
    // static_cast is needed because the second base has an address of its own, which a void* made
    // from plain this would miss.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface && marking_.value) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return marking_.value(); }
    // The position moves with playback only; a seek is the track's press.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return marking_.maximum(); }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    Marking marking_;
};

// Null leaves an unmarked object to Qt's other factories.
QAccessibleInterface* MarkedFactory(const QString&, QObject* object) {
    const auto found = Markings().constFind(object);
    if (found == Markings().constEnd() || !object->isWidgetType()) return nullptr;
    return new MarkedControl(static_cast<QWidget*>(object), *found);
}

void Mark(QWidget* control, Marking marking) {
    static const bool installed = [] {
        QAccessible::installFactory(MarkedFactory);
        return true;
    }();
    (void)installed;
    // Connected at the first marking only. Without the removal, a new widget at the same address
    // would inherit the old entry.
    if (!Markings().contains(control))
        QObject::connect(control, &QObject::destroyed, [](QObject* gone) { Markings().remove(gone); });
    Markings().insert(control, std::move(marking));
}

// Converted once, so the view need not outlive the call.
std::function<QString()> Fixed(std::string_view name) {
    return [shown = ToDisplay(name)] { return shown; };
}

}  // namespace

void MarkAsButton(QWidget* control, std::string_view name, std::function<void()> press) {
    Mark(control, {QAccessible::Button, Fixed(name), std::move(press), {}, {}});
}

void MarkAsText(QWidget* control, std::function<std::string()> text, std::function<void()> press) {
    Mark(control, {QAccessible::StaticText, [text = std::move(text)] { return ToDisplay(text()); }, std::move(press), {}, {}});
}

void MarkAsSlider(QWidget* control, std::string_view name, std::function<int()> value, std::function<int()> maximum) {
    Mark(control, {QAccessible::Slider, Fixed(name), {}, std::move(value), std::move(maximum)});
}

void NotifyValueChanged(QWidget* slider, int value) {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(slider, value);
    QAccessible::updateAccessibility(&event);
}

}  // namespace orvo::forms
