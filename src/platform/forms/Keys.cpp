#include "platform/forms/Keys.h"

#include "platform/forms/Dispatch.h"

#include <QShortcut>
#include <QWidget>

namespace orvo::forms {

QList<QKeySequence> ContextMenuKeys() { return {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}; }

QShortcut* BindKeys(QWidget* form, const QList<QKeySequence>& keys, NotifyEvent action) {
    auto* shortcut = new QShortcut(form);
    shortcut->setKeys(keys);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, form, [form, action = std::move(action)] {
        Dispatch([&] { if (action) action(form); });
    });
    return shortcut;
}

}  // namespace orvo::forms
