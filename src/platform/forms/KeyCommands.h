#pragma once
// Keys that act in several windows without a menu item of their own: each
// acts while one of the attached windows is the active one, as the shared
// menu's key combinations do, and never while a modal dialog is up. Its
// handler runs through the dispatch guard.
#include "platform/forms/Events.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <vector>

class QAction;
class QWidget;

namespace orvo::forms {

class KeyCommands : public QObject {
    Q_OBJECT
public:
    explicit KeyCommands(QObject* owner = nullptr);

    void Add(const QKeySequence& keys, NotifyEvent handler);
    // A window in which the keys act while it is active.
    void AttachForm(QWidget* form);

private:
    std::vector<QAction*> actions_;
    std::vector<QPointer<QWidget>> forms_;
};

}  // namespace orvo::forms
