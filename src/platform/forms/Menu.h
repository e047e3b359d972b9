#pragma once
// One popup menu object may be attached to several windows: each opens it on
// a right-button release and on the platform's context-menu keys, and its
// key combinations act while one of those windows is the active one. An
// item changed is changed everywhere, since it is one object.
#include "platform/forms/Events.h"

#include <QKeySequence>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPoint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QShortcut;
class QWidget;

namespace orvo::forms {

class MenuItem;

class PopupMenu : public QObject {
    Q_OBJECT
public:
    explicit PopupMenu(QObject* owner = nullptr);
    ~PopupMenu() override;

    int Count() const { return static_cast<int>(items_.size()); }
    MenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }

    // Opens the menu at a point on the screen; returns at once.
    void Popup(const QPoint& global);
    void Popup(int x, int y) { Popup(QPoint(x, y)); }
    // Opens the menu on a window, as asked from the keyboard: the pointer
    // may be anywhere, so at the point of the window's shown part nearest
    // its centre.
    void PopupOn(QWidget* window);

    // A window whose right-button releases open the menu and in which its
    // key combinations and the context-menu keys act while it is active.
    void AttachForm(QWidget* form);
    // A control whose right-button releases open the menu.
    void AttachHolder(QWidget* holder);
    void Detach(QWidget* widget);

    // The menu widget, for tests.
    QMenu* Menu() const { return menu_.get(); }

    // The menu a right-button release on w opens: that of w or of its
    // nearest parent holding one.
    static PopupMenu* For(QWidget* w);

private:
    friend class MenuItem;
    void Append(MenuItem* item);
    void Register(QAction* action);

    std::unique_ptr<QMenu> menu_;
    std::vector<MenuItem*> items_;
    std::vector<QPointer<QWidget>> holders_;
    struct AttachedForm {
        QPointer<QWidget> form;
        QPointer<QShortcut> menuKeys;
    };
    std::vector<AttachedForm> forms_;
};

class MenuItem : public QObject {
    Q_OBJECT
public:
    // Appends the item to the menu, or to the parent item's submenu.
    explicit MenuItem(PopupMenu* menu);
    explicit MenuItem(MenuItem* parent);
    ~MenuItem() override;

    // Caption bytes; "-" makes the item a separator line.
    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }
    void SetShortCut(const QKeySequence& keys);
    QKeySequence ShortCut() const;
    // An item acts only while it and its parents are enabled.
    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    void SetBitmap(const QPixmap& bitmap);
    // A check mark beside the caption; an item once checked keeps room for it.
    void SetChecked(bool on);
    bool Checked() const;

    int Count() const { return static_cast<int>(items_.size()); }
    MenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    MenuItem* Parent() const { return parent_; }
    // Deletes the sub-items from index on (items made to show a list).
    void DeleteItemsFrom(int index);

    // As choosing the item.
    void Click();

    NotifyEvent OnClick;

    // The action and, for an item with sub-items, the submenu behind it.
    QAction* Action() const { return action_; }
    QMenu* SubMenu() const { return submenu_.get(); }

private:
    void Init();
    void Append(MenuItem* child);
    void UpdateEnabled();
    bool ParentsEnabled() const;
    void ForEachAction(const std::function<void(QAction*)>& f) const;
    PopupMenu* Root() const;

    PopupMenu* menu_ = nullptr;
    MenuItem* parent_ = nullptr;
    QAction* action_ = nullptr;
    std::unique_ptr<QMenu> submenu_;
    std::vector<MenuItem*> items_;
    std::string caption_;
    bool enabled_ = true;

    friend class PopupMenu;
};

}  // namespace orvo::forms
