#include "platform/forms/Menu.h"

#include "platform/forms/Dispatch.h"
#include "platform/forms/Keys.h"
#include "platform/forms/Text.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QRegion>
#include <QScreen>
#include <QShortcut>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace orvo::forms {
namespace {
constexpr const char* kMenuProperty = "orvoPopupMenu";

// The point of the window's part on its screen nearest that part's centre:
// a shaped window (the control window) has holes at its centre, and a window
// half off the screen has its centre out of sight.
QPoint PlaceOn(const QWidget* window) {
    QRegion shown = window->mask().isEmpty() ? QRegion(window->rect()) : window->mask();
    shown.translate(window->mapToGlobal(QPoint(0, 0)));
    if (const QScreen* screen = window->screen()) shown &= screen->geometry();
    if (shown.isEmpty()) return window->mapToGlobal(window->rect().center());
    const QPoint centre = shown.boundingRect().center();
    QPoint best;
    int bestDistance = -1;
    for (const QRect& r : shown) {
        const QPoint p(std::clamp(centre.x(), r.left(), r.right()), std::clamp(centre.y(), r.top(), r.bottom()));
        const int distance = (p - centre).manhattanLength();
        if (bestDistance < 0 || distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace

PopupMenu::PopupMenu(QObject* owner) : QObject(owner), menu_(std::make_unique<QMenu>()) {}

PopupMenu::~PopupMenu() {
    for (auto& w : holders_)
        if (w && w->property(kMenuProperty).value<QObject*>() == this) w->setProperty(kMenuProperty, QVariant());
    for (AttachedForm& attached : forms_) delete attached.menuKeys.data();
    // The items go with the menu as its children; an action being destroyed
    // leaves the forms it was added to.
    for (MenuItem* item : items_) item->menu_ = nullptr;
}

void PopupMenu::Popup(const QPoint& global) { menu_->popup(global); }

void PopupMenu::PopupOn(QWidget* window) { Popup(PlaceOn(window)); }

PopupMenu* PopupMenu::For(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        // An unset property yields null here, and the climb goes on to the parent.
        if (auto* m = qobject_cast<PopupMenu*>(w->property(kMenuProperty).value<QObject*>())) return m;
        // The window itself has been asked by now. Stopping here keeps a window from opening the
        // menu of the window that owns it.
        if (w->isWindow()) break;
    }
    return nullptr;
}

void PopupMenu::AttachHolder(QWidget* holder) {
    if (!holder) return;
    // The last menu attached wins the right-button release, whichever the widget named before.
    holder->setProperty(kMenuProperty, QVariant::fromValue<QObject*>(this));
    if (std::find(holders_.begin(), holders_.end(), holder) == holders_.end()) holders_.emplace_back(holder);
}

void PopupMenu::AttachForm(QWidget* form) {
    if (!form) return;
    AttachHolder(form);
    const auto attached = [form](const AttachedForm& a) { return a.form == form; };
    if (std::find_if(forms_.begin(), forms_.end(), attached) != forms_.end()) return;
    // Unbound in Detach or the destructor: the menu outlives none of its keys.
    QShortcut* keys = BindKeys(form, ContextMenuKeys(), [this, form](QObject*) { PopupOn(form); });
    forms_.push_back({form, keys});
    for (MenuItem* item : items_) item->ForEachAction([form](QAction* a) { form->addAction(a); });
}

void PopupMenu::Detach(QWidget* widget) {
    if (!widget) return;
    if (widget->property(kMenuProperty).value<QObject*>() == this) widget->setProperty(kMenuProperty, QVariant());
    holders_.erase(std::remove(holders_.begin(), holders_.end(), widget), holders_.end());
    const auto attached = [widget](const AttachedForm& a) { return a.form == widget; };
    const auto found = std::find_if(forms_.begin(), forms_.end(), attached);
    if (found == forms_.end()) return;
    delete found->menuKeys.data();
    for (MenuItem* item : items_) item->ForEachAction([widget](QAction* a) { widget->removeAction(a); });
    forms_.erase(found);
}

void PopupMenu::Append(MenuItem* item) {
    items_.push_back(item);
    menu_->addAction(item->action_);
    Register(item->action_);
}

// Key combinations act where the action is added: the attached forms.
void PopupMenu::Register(QAction* action) {
    for (auto& attached : forms_)
        if (attached.form) attached.form->addAction(action);
}

MenuItem::MenuItem(PopupMenu* menu) : QObject(menu), menu_(menu) {
    // Append hands action_ to the menu, so Init has to create it first.
    Init();
    menu->Append(this);
}

MenuItem::MenuItem(MenuItem* parent) : QObject(parent), parent_(parent) {
    Init();
    parent->Append(this);
}

MenuItem::~MenuItem() {
    // The submenu is destroyed right after this body, but the action lives until QObject deletes
    // its children, so the link is cut first.
    if (submenu_) action_->setMenu(static_cast<QMenu*>(nullptr));
}

void MenuItem::Init() {
    action_ = new QAction(this);
    action_->setShortcutVisibleInContextMenu(true);
    action_->setIconVisibleInMenu(true);
    QObject::connect(action_, &QAction::triggered, this, [this] { Click(); });
    UpdateEnabled();
}

// Only a top-level item holds menu_, so a sub-item climbs to it. The result is null once the
// menu's destructor has cleared that pointer.
PopupMenu* MenuItem::Root() const {
    const MenuItem* item = this;
    while (item->parent_) item = item->parent_;
    return item->menu_;
}

void MenuItem::Append(MenuItem* child) {
    // The submenu is made with the first child; an item without children stays a plain action that
    // can be triggered.
    if (!submenu_) {
        submenu_ = std::make_unique<QMenu>();
        action_->setMenu(submenu_.get());
    }
    items_.push_back(child);
    submenu_->addAction(child->action_);
    child->UpdateEnabled();
    if (PopupMenu* root = Root()) root->Register(child->action_);
}

void MenuItem::ForEachAction(const std::function<void(QAction*)>& f) const {
    f(action_);
    for (const MenuItem* child : items_) child->ForEachAction(f);
}

void MenuItem::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    // A separator is only its line: a style draws a separator's text beside it.
    const bool separator = caption_ == "-";
    // Caption still returns "-" for a separator; a later caption such as "Open" turns the line
    // back into an ordinary item.
    action_->setSeparator(separator);
    action_->setText(separator ? QString() : ToDisplay(bytes));
}

void MenuItem::SetShortCut(const QKeySequence& keys) { action_->setShortcut(keys); }

QKeySequence MenuItem::ShortCut() const { return action_->shortcut(); }

void MenuItem::SetEnabled(bool on) {
    // This is the item's own wish, kept apart from the action's state: a child switched on under a
    // disabled parent stays inactive, and comes back by itself when the parent is enabled.
    enabled_ = on;
    UpdateEnabled();
}

bool MenuItem::ParentsEnabled() const {
    for (const MenuItem* p = parent_; p; p = p->parent_)
        if (!p->enabled_) return false;
    return true;
}

// A sub-item's action is disabled with its parent, so that its key
// combination does nothing while the submenu cannot be opened.
void MenuItem::UpdateEnabled() {
    action_->setEnabled(enabled_ && ParentsEnabled());
    for (MenuItem* child : items_) child->UpdateEnabled();
}

void MenuItem::SetBitmap(const QPixmap& bitmap) { action_->setIcon(QIcon(bitmap)); }

void MenuItem::SetChecked(bool on) {
    action_->setCheckable(true);
    action_->setChecked(on);
}

bool MenuItem::Checked() const { return action_->isChecked(); }

void MenuItem::DeleteItemsFrom(int index) {
    while (Count() > std::max(index, 0)) {
        MenuItem* last = items_.back();
        items_.pop_back();
        delete last;  // its action leaves the menu and the forms with it
    }
}

void MenuItem::Click() {
    // A direct call runs the handler whatever enabled_ says; the disabled action holds back only
    // the menu and the keys.
    Dispatch([&] { if (OnClick) OnClick(this); });
}

}  // namespace orvo::forms
