#pragma once
// A form's own keys: bound here, they act while the form is the active
// window, whichever of its controls has the focus and whichever of its
// native windows the X server hands them to (the video panel's, under the
// pointer or holding the X focus), and do nothing while a modal dialog is
// up. The popup menu's keys are bound here too.
#include "platform/forms/Events.h"

#include <QKeySequence>
#include <QList>

class QShortcut;
class QWidget;

namespace orvo::forms {

// The platform's keys for a window's context menu: the Menu key and Shift+F10.
QList<QKeySequence> ContextMenuKeys();

// Runs action, with the form as the sender, through the dispatch guard when
// one of keys is pressed while the form is the active window. The form owns
// the binding; deleting it unbinds the keys.
QShortcut* BindKeys(QWidget* form, const QList<QKeySequence>& keys, NotifyEvent action);

}  // namespace orvo::forms
