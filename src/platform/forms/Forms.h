#pragma once
// The form: a top-level window, borderless or a tool window, with the
// properties the windows set in their layouts and the hit-test drag rule.
#include "platform/forms/Colors.h"
#include "platform/forms/Events.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/WindowShape.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QEventLoop;

namespace orvo::forms {

class PopupMenu;

enum class FormStyle {
    Borderless,  // no title bar, no frame
    ToolWindow,  // a small title bar without system menu or buttons; fixed size
};
// Under a window manager the frame is its own: Left and Top place the
// frame's top-left corner, Width and Height stay the client area's.

enum class FormPosition { Designed, ScreenCenter };

enum class HitTest { Client, Caption };

// The left mouse button is held at this moment, as Qt knows it; during the
// press that asks, it is down.
bool IsLeftButtonDown();

// "The screen" of the layouts' places and sizes: the primary monitor, in
// pixels of the whole desktop.
int ScreenLeft();
int ScreenTop();
int ScreenWidth();
int ScreenHeight();

// The monitors the window system has now, the primary first.
std::vector<QRect> Monitors();

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(FormStyle style);
    ~Form() override;

    FormStyle Style() const { return style_; }

    // Caption bytes, shown decoded as the window title.
    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }

    // Left and Top place the frame on the screen; Width and Height are the
    // client area's (the whole window for a borderless form).
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    TColor Color() const;
    void SetColor(TColor color);
    TextFont Font() const;
    void SetFont(const TextFont& font);

    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible);
    void Show();
    void Hide();
    // Activates the window and brings it in front; a hidden form is left alone.
    // Requests keep their order under a window manager, which maps windows
    // and hands out the focus later.
    void SetFocus();
    // Brings the window in front and leaves the focus where it is; a hidden
    // form is left alone. It stays in front of windows shown before it that
    // come on screen after.
    void BringToFront();
    bool Active() const;

    // Keeps the form in front of owner wherever a window manager stacks
    // the owner (its full-screen layer included), and out of the taskbar:
    // the form is the owner's transient utility window. Raising the owner
    // brings the form along; the focus stays the program's to give.
    void SetOwner(Form* owner);

    // The monitor that holds most of the window; the primary where it lies
    // on none.
    QRect Monitor() const;

    // Where Show and ShowModal put the window: as laid out, or centred.
    void SetPosition(FormPosition position) { position_ = position; }

    // Shows the form application-modal and runs a nested loop until Close;
    // other windows take no input meanwhile, timers keep firing.
    int ShowModal();
    bool InModalLoop() const { return modalLoop_ != nullptr; }
    // Ends a modal run once the running handler has returned (the form stays
    // on screen until then); otherwise hides. The main form's close ends the
    // application.
    void Close();

    // The shared popup menu: a right-button release on the form or any of
    // its controls opens it, and its key combinations act while the form is
    // the active window.
    void SetPopupMenu(PopupMenu* menu);
    PopupMenu* AttachedPopupMenu() const;

    // Window shape: outside it nothing is painted and the pointer passes
    // through. Kept to be built anew when the window moves to a screen of
    // another scale.
    void SetShape(WindowShape shape);
    const WindowShape& Shape() const { return shape_; }

    // The control that has the focus when the form is shown.
    void SetActiveControl(QWidget* control);

    // Asked on every left press on the form or any of its controls: with
    // Caption the press, its release and click never reach the control and
    // the window moves with the pointer until the button is released.
    virtual HitTest WMNCHitTest() { return HitTest::Client; }
    static bool IsLeftButtonDown() { return forms::IsLeftButtonDown(); }

    NotifyEvent OnClick;   // click on the form's own surface
    NotifyEvent OnShow;    // each showing, before the window is on screen
    NotifyEvent OnCreate;  // run once by Application::CreateForm after construction
    // A close asked for from outside the program (a window manager's close
    // button or key, a taskbar): the handler does what the window's own way
    // of closing does. Without one the window stays.
    NotifyEvent OnCloseRequest;
    // The wheel turned over the form or any of its controls, native windows
    // such as the video picture included; none while a modal dialog is up.
    MouseWheelEvent OnMouseWheel;
    // A monitor came, went, moved or became the primary; a shown form that
    // no longer lay wholly on one has been brought whole onto one before.
    NotifyEvent OnMonitorsChanged;
    // Local files dropped on the form or any of its controls; setting it
    // makes the form take drops.
    void SetOnDropFiles(DropFilesEvent handler);

    // The creation handler; exceptions go to the caller (start-up).
    void DoCreate();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void PlaceOnShow();
    void ApplyShape();
    void FitNativeChildren();
    void KeepSizeAtNewScale();
    void ResizeTo(QSize size);
    void Showing();
    void Exposed();
    void Mapped();

    FormStyle style_;
    std::string caption_;
    FormPosition position_ = FormPosition::Designed;
    QPointer<Form> owner_;
    QPointer<PopupMenu> menu_;  // the menu may go first: it belongs to another window
    QEventLoop* modalLoop_ = nullptr;
    QWidget* activeControl_ = nullptr;
    bool leftPressed_ = false;
    bool exposedSinceShow_ = false;
    bool onScreen_ = false;
    // Where this form's last showing and focus request stand in the order
    // of all forms' requests.
    std::uint64_t shownAt_ = 0;
    std::uint64_t focusedAt_ = 0;
    std::uint64_t frontAt_ = 0;
    DropFilesEvent onDropFiles_;
    WindowShape shape_;
    // The size the layout last gave the form, and the scale it was seen at.
    QSize laidOut_;
    qreal ratio_ = 0;
};

}  // namespace orvo::forms
