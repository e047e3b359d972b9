#include "platform/forms/KeyCommands.h"

#include "platform/forms/Dispatch.h"

#include <QAction>
#include <QWidget>
#include <algorithm>

namespace orvo::forms {

KeyCommands::KeyCommands(QObject* owner) : QObject(owner) {}

void KeyCommands::Add(const QKeySequence& keys, NotifyEvent handler) {
    auto* action = new QAction(this);
    action->setShortcut(keys);
    // Shortcuts of the window, so that a key acts only while it is active.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        Dispatch([&] { handler(this); });
    });
    actions_.push_back(action);
    for (auto& form : forms_)
        if (form) form->addAction(action);
}

void KeyCommands::AttachForm(QWidget* form) {
    if (!form || std::find(forms_.begin(), forms_.end(), form) != forms_.end()) return;
    forms_.emplace_back(form);
    for (QAction* action : actions_) form->addAction(action);
}

}  // namespace orvo::forms
