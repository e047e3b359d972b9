#include "platform/forms/Forms.h"

#include "common/Geometry.h"
#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Text.h"
#include "platform/forms/WindowFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace orvo::forms {
namespace {

std::vector<Form*>& AllForms() {
    static std::vector<Form*> forms;
    return forms;
}

// One count over the showings and focus requests of all forms.
std::uint64_t NextRequest() {
    static std::uint64_t count = 0;
    return ++count;
}

// The form that asked for the focus last.
QPointer<Form>& FocusOwner() {
    static QPointer<Form> owner;
    return owner;
}

// The form last brought in front without the focus.
QPointer<Form>& FrontForm() {
    static QPointer<Form> front;
    return front;
}

// The form whose window holds this one: its own top-level window or a
// native window inside it (the video panel, the picture), so the rules hold
// wherever the pointer is.
Form* FormOfWindow(QObject* o) {
    if (!o->isWindowType()) return nullptr;
    const QWindow* top = static_cast<QWindow*>(o);
    while (top->parent()) top = top->parent();
    for (Form* f : AllForms())
        if (f->windowHandle() == top) return f;
    return nullptr;
}

// The rules every form's pointer events obey, applied where Qt hands an
// event to a form's window, once per event and before any control sees it:
// the hit-test drag and the popup menu on a right-button release.
class FormMouseRules : public QObject {
public:
    using QObject::QObject;

    static void Install() {
        static QPointer<FormMouseRules> rules;
        if (!rules && qApp) {
            rules = new FormMouseRules(qApp);
            qApp->installEventFilter(rules);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        case QEvent::Wheel:
            return Wheel(watched, static_cast<QWheelEvent*>(event));
        default:
            return false;
        }
        Form* form = FormOfWindow(watched);
        if (!form) return false;
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint global = e->globalPosition().toPoint();

        if (drag_) {
            // Nothing reaches the controls until the left button is released.
            if (event->type() == QEvent::MouseMove ||
                (event->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton))
                drag_->move(dragFrom_ + (global - pressAt_));
            if (event->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton) drag_ = nullptr;
            return true;
        }

        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
            e->button() == Qt::LeftButton) {
            HitTest answer = HitTest::Client;
            Dispatch([&] { answer = form->WMNCHitTest(); });
            if (answer != HitTest::Caption) return false;
            // startSystemMove needs a window manager; the window is moved here.
            drag_ = form;
            pressAt_ = global;
            dragFrom_ = form->pos();
            return true;
        }

        if (event->type() == QEvent::MouseButtonRelease && e->button() == Qt::RightButton) {
            // The event's own position is in whichever native window took it.
            const QPoint local = form->mapFromGlobal(global);
            if (!form->rect().contains(local)) return false;
            QWidget* target = form->childAt(local);
            QPointer<PopupMenu> menu = PopupMenu::For(target ? target : form);
            // After the release has reached the control, as a context menu follows the button-up.
            if (menu)
                QMetaObject::invokeMethod(
                    menu, [menu, global] { if (menu) menu->Popup(global); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static bool Wheel(QObject* watched, QWheelEvent* e) {
        Form* form = FormOfWindow(watched);
        // Qt hands no wheel to a window a modal dialog blocks.
        if (!form || !form->OnMouseWheel) return false;
        const int delta = e->angleDelta().y();
        if (delta != 0) Dispatch([&] { form->OnMouseWheel(form, delta); });
        return true;
    }

    QPointer<Form> drag_;
    QPoint pressAt_;
    QPoint dragFrom_;
};

orvo::Box BoxOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QSize DeviceSize(QSize logical, qreal ratio) {
    return {qRound(logical.width() * ratio), qRound(logical.height() * ratio)};
}

// Qt keeps a widget's frame as it first heard of it from a window manager,
// whose frame may still have been 1 × 1 then, until the widget next moves
// or resizes; its window reads the frame anew from every answer.
QRect FrameOf(const QWidget* w) {
    const QWindow* window = w->windowHandle();
    return window ? window->frameGeometry() : w->frameGeometry();
}

std::vector<orvo::Box> BoxesOf(const std::vector<QRect>& monitors) {
    std::vector<orvo::Box> boxes;
    for (const QRect& m : monitors) boxes.push_back(BoxOf(m));
    return boxes;
}

// After a change of monitors, a shown form that no longer lies wholly on
// one is moved whole onto the monitor holding most of it, or onto the
// primary where it lies on none, as window managers do: the X server keeps
// a window's place as the monitors move, and would leave it hanging past a
// monitor's edge or on none of them. The places are read when the change
// comes in, before a window manager has moved anything and before Qt has
// counted the windows of a monitor that went in the pixels of another
// scale. Qt hands such a window to the primary without sizing it for the
// primary's scale: the forms get back their sizes, in its pixels.
class MonitorWatch : public QObject {
public:
    using QObject::QObject;

    static void Install() {
        static QPointer<MonitorWatch> watch;
        if (watch || !qApp) return;
        watch = new MonitorWatch(qApp);
        connect(qApp, &QGuiApplication::screenAdded, watch, [](QScreen* s) {
            watch->Follow(s);
            watch->Changed();
        });
        connect(qApp, &QGuiApplication::screenRemoved, watch, [] { watch->Changed(); });
        connect(qApp, &QGuiApplication::primaryScreenChanged, watch, [] { watch->Changed(); });
        for (QScreen* s : QGuiApplication::screens()) watch->Follow(s);
    }

private:
    struct Placed {
        QPointer<Form> form;
        QRect frame;
        QSize size;
    };

    void Follow(QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this] { Changed(); });
    }

    void Changed() {
        if (pending_) return;
        pending_ = true;
        for (Form* f : AllForms())
            if (f->isVisible()) places_.push_back({f, FrameOf(f), f->size()});
        QMetaObject::invokeMethod(this, [this] { BringBack(); }, Qt::QueuedConnection);
    }

    void BringBack() {
        const std::vector<Placed> places = std::move(places_);
        places_.clear();
        pending_ = false;
        const std::vector<orvo::Box> monitors = BoxesOf(Monitors());
        if (monitors.empty()) return;
        for (const Placed& p : places) {
            if (!p.form) continue;
            if (p.form->size() != p.size)
                p.form->SetBounds(p.form->x(), p.form->y(), p.size.width(), p.size.height());
            const orvo::Box frame = BoxOf(p.frame);
            const int holding = orvo::MonitorHolding(frame, monitors);
            const orvo::Place at = orvo::BroughtOnto(frame, monitors[std::size_t(std::max(holding, 0))]);
            if (at.Left != frame.Left || at.Top != frame.Top) p.form->move(at.Left, at.Top);
            detail::SetNativeSize(p.form, DeviceSize(p.size, p.form->devicePixelRatioF()));
        }
        for (Form* f : AllForms())
            if (f->OnMonitorsChanged) Dispatch([&] { f->OnMonitorsChanged(f); });
    }

    bool pending_ = false;
    std::vector<Placed> places_;
};

}  // namespace

bool IsLeftButtonDown() { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }

namespace {

QRect Primary() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect();
}

}  // namespace

int ScreenLeft() { return Primary().x(); }
int ScreenTop() { return Primary().y(); }
int ScreenWidth() { return Primary().width(); }
int ScreenHeight() { return Primary().height(); }

std::vector<QRect> Monitors() {
    std::vector<QRect> monitors;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) monitors.push_back(primary->geometry());
    for (const QScreen* s : QGuiApplication::screens())
        if (s != QGuiApplication::primaryScreen()) monitors.push_back(s->geometry());
    return monitors;
}

Form::Form(FormStyle style) : QWidget(nullptr), style_(style) {
    if (style == FormStyle::Borderless)
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    else
        setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMouseTracking(true);
    ratio_ = devicePixelRatioF();
    AllForms().push_back(this);
    FormMouseRules::Install();
    MonitorWatch::Install();
}

Form::~Form() {
    auto& forms = AllForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (menu_) menu_->Detach(this);
    if (modalLoop_) modalLoop_->exit();
}

void Form::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    setWindowTitle(ToDisplay(bytes));
}

void Form::SetLeft(int left) {
    if (left != x()) move(left, y());
}
void Form::SetTop(int top) {
    if (top != y()) move(x(), top);
}

void Form::SetWidth(int width) { SetBounds(x(), y(), width, height()); }
void Form::SetHeight(int height) { SetBounds(x(), y(), width(), height); }

void Form::SetBounds(int left, int top, int width, int height) {
    // Ticks place the subtitle window again and again in the same place.
    if (QRect(left, top, width, height) == geometry() &&
        (style_ != FormStyle::ToolWindow || minimumSize() == maximumSize()))
        return;
    laidOut_ = QSize(width, height);
    if (style_ == FormStyle::ToolWindow) {
        move(left, top);
        ResizeTo(laidOut_);
    } else {
        // One request to the server: moved and sized in steps across
        // monitors of different scales, the answer to an early step would
        // come in after a later one and be counted at the later one's scale.
        setGeometry(left, top, width, height);
    }
}

void Form::ResizeTo(QSize size) {
    if (style_ == FormStyle::ToolWindow)
        setFixedSize(size);
    else
        resize(size);
}

TColor Form::Color() const { return detail::Background(this); }
void Form::SetColor(TColor color) { detail::SetBackground(this, color); }

TextFont Form::Font() const { return detail::FontOf(this); }
void Form::SetFont(const TextFont& font) { detail::ApplyFont(this, font); }

void Form::SetVisible(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

QRect Form::Monitor() const {
    const std::vector<QRect> monitors = Monitors();
    const int holding = orvo::MonitorHolding(BoxOf(FrameOf(this)), BoxesOf(monitors));
    if (holding >= 0) return monitors[std::size_t(holding)];
    return monitors.empty() ? QRect() : monitors.front();
}

void Form::PlaceOnShow() {
    if (position_ != FormPosition::ScreenCenter) return;
    move(ScreenLeft() + (ScreenWidth() - width()) / 2, ScreenTop() + (ScreenHeight() - height()) / 2);
}

void Form::Showing() {
    shownAt_ = NextRequest();
    exposedSinceShow_ = false;
}

void Form::Show() {
    if (!isVisible()) {
        PlaceOnShow();
        Showing();
    }
    if (owner_) {
        // Qt names the owner in WM_TRANSIENT_FOR as it maps the window, so
        // the manager never sees the window without it; both need their
        // X windows for that.
        owner_->winId();
        winId();
        windowHandle()->setTransientParent(owner_->windowHandle());
    }
    show();
    raise();
}

void Form::Hide() { hide(); }

void Form::SetOwner(Form* owner) {
    owner_ = owner;
    // A tool window's type, utility, is what makes some managers (metacity)
    // keep a transient in front of its owner across layers, the full-screen
    // one included; and Qt writes the transient mark only for such types.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
}

void Form::SetFocus() {
    if (!isVisible()) return;
    focusedAt_ = NextRequest();
    FocusOwner() = this;
    raise();
    activateWindow();
}

void Form::BringToFront() {
    if (!isVisible()) return;
    frontAt_ = NextRequest();
    FrontForm() = this;
    raise();
}

// A window manager maps a window after the request and then may put it in
// front with the focus, as it does with new windows, and Qt sends the focus
// request of a window that was not yet mapped then too. When a form shown
// before the last focus request comes on screen, that request is made again,
// and so is a request to bring a form in front made after both.
void Form::Exposed() {
    Form* owner = FocusOwner();
    const bool refocus = owner && owner != this && owner->isVisible() && owner->focusedAt_ >= shownAt_;
    if (refocus) {
        owner->raise();
        owner->activateWindow();
    }
    Form* front = FrontForm();
    if (front && front != this && front->isVisible() && front->frontAt_ >= shownAt_ &&
        (!owner || front->frontAt_ > owner->focusedAt_))
        front->raise();
}

// Each time this window comes on screen the manager has it again, and may
// have taken in the forms it owns while it was away: they name it anew and
// stand in front of it, as they would had it been there.
void Form::Mapped() {
    for (Form* f : AllForms())
        if (f->owner_ == this && f->isVisible()) {
            detail::SetTransientFor(f, this);
            f->raise();
        }
}

bool Form::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Expose && watched == windowHandle()) {
        const bool exposed = windowHandle()->isExposed();
        if (exposed && !onScreen_) Mapped();
        onScreen_ = exposed;
        if (exposed && !exposedSinceShow_) {
            exposedSinceShow_ = true;
            Exposed();
        }
    }
    return QWidget::eventFilter(watched, e);
}

bool Form::Active() const { return isActiveWindow(); }

void Form::SetActiveControl(QWidget* control) {
    activeControl_ = control;
    if (control) control->setFocus();
}

int Form::ShowModal() {
    if (modalLoop_) return 0;
    // Modality can only be given to a window that is not on screen.
    if (isVisible()) hide();
    QPointer<QWidget> before = QApplication::activeWindow();
    setWindowModality(Qt::ApplicationModal);
    PlaceOnShow();
    Showing();
    show();
    raise();
    activateWindow();
    if (activeControl_) activeControl_->setFocus();
    QEventLoop loop;
    modalLoop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    if (before && before->isVisible()) before->activateWindow();
    return 0;
}

void Form::Close() {
    if (modalLoop_) {
        modalLoop_->exit();
        return;
    }
    close();
}

void Form::closeEvent(QCloseEvent* e) {
    if (e->spontaneous()) {
        // Asked from outside: the handler decides, once this event is over,
        // so that a Close of its own can close the window.
        e->ignore();
        QPointer<Form> self = this;
        if (OnCloseRequest)
            QMetaObject::invokeMethod(
                this, [self] { if (self && self->OnCloseRequest) Dispatch([&] { self->OnCloseRequest(self); }); },
                Qt::QueuedConnection);
        return;
    }
    if (modalLoop_) {
        // QWidget::close during the run: end it; ShowModal hides.
        e->ignore();
        modalLoop_->exit();
        return;
    }
    e->accept();
    if (Application* app = Application::Instance(); app && app->MainForm() == this) app->Terminate();
}

PopupMenu* Form::AttachedPopupMenu() const { return menu_; }

void Form::SetPopupMenu(PopupMenu* menu) {
    if (menu_ == menu) return;
    if (menu_) menu_->Detach(this);
    menu_ = menu;
    if (menu_) menu_->AttachForm(this);
}

void Form::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void Form::SetShape(WindowShape shape) {
    shape_ = std::move(shape);
    ApplyShape();
}

// Qt scales a mask given in client pixels by blowing each pixel up: on a
// scaled screen its edge would cut the painted figures or leave slivers
// beside them. Qt gets a mask that covers the shape, so that it paints every
// pixel in it, and the X server gets the shape itself in its own pixels.
void Form::ApplyShape() {
    if (shape_.Empty()) return;
    const qreal ratio = devicePixelRatioF();
    const QRegion device = shape_.At(ratio);
    setMask(detail::CoveringRegion(device, ratio));
    if (ratio != 1.0) detail::SetNativeShape(this, device);
}

// Moved to a screen of another scale, Qt gives the form's own window its
// size in the new screen's pixels but leaves the native windows inside it
// (the video panel, the picture) as many pixels as before: a picture
// rendered for the new scale would be cut to a corner of them, or an old one
// left beside it. Each gets its place at the new scale, as Qt would give it.
void Form::FitNativeChildren() {
    const qreal ratio = devicePixelRatioF();
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isWindow() || !child->internalWinId()) continue;
        const QRect g = child->geometry();
        const QPoint at(qRound(g.x() * ratio), qRound(g.y() * ratio));
        detail::SetNativeGeometry(child, QRect(at, DeviceSize(g.size(), ratio)));
    }
}

// Moved onto a monitor of another scale from outside (a window manager's
// move), the window keeps its pixels on the X server and Qt counts them at
// the new scale: the form would shrink or grow. It gets back its size in
// the layout's pixels once Qt has heard of the move.
void Form::KeepSizeAtNewScale() {
    const qreal ratio = devicePixelRatioF();
    if (ratio == ratio_ || laidOut_.isEmpty()) {
        ratio_ = ratio;
        return;
    }
    ratio_ = ratio;
    QPointer<Form> self = this;
    QMetaObject::invokeMethod(this, [self] {
        if (!self || self->laidOut_.isEmpty()) return;
        if (self->size() != self->laidOut_) self->ResizeTo(self->laidOut_);
        detail::SetNativeSize(self, DeviceSize(self->laidOut_, self->devicePixelRatioF()));
    }, Qt::QueuedConnection);
}

bool Form::event(QEvent* e) {
    if (e->type() == QEvent::ScreenChangeInternal) {
        ApplyShape();
        FitNativeChildren();
        KeepSizeAtNewScale();
    }
    return QWidget::event(e);
}

void Form::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (e->spontaneous()) return;
    // Qt has written its own mask on the window it created just now.
    if (devicePixelRatioF() != 1.0) ApplyShape();
    // The window exists now and is not yet mapped; Qt writes its own frame
    // hints only when it creates the window or its flags change.
    if (style_ == FormStyle::ToolWindow) detail::SetToolWindowHints(this, minimumSize() != maximumSize());
    if (windowHandle()) windowHandle()->installEventFilter(this);
    if (OnShow) Dispatch([&] { OnShow(this); });
}

void Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        for (QPushButton* w : findChildren<QPushButton*>()) {
            auto* b = dynamic_cast<Button*>(w);
            if (b && b->Default() && b->isEnabled() && b->isVisible()) {
                e->accept();
                b->Click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(e);
}

void Form::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() == Qt::LeftButton) leftPressed_ = true;
}

void Form::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    const bool click = leftPressed_ && rect().contains(e->position().toPoint());
    leftPressed_ = false;
    if (click && OnClick) Dispatch([&] { OnClick(this); });
}

void Form::mouseMoveEvent(QMouseEvent* e) { e->accept(); }

namespace {

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(PathBytes(url.toLocalFile()));
    return paths;
}

}  // namespace

void Form::SetOnDropFiles(DropFilesEvent handler) {
    onDropFiles_ = std::move(handler);
    setAcceptDrops(static_cast<bool>(onDropFiles_));
}

void Form::dragEnterEvent(QDragEnterEvent* e) {
    if (onDropFiles_ && !LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
}

void Form::dropEvent(QDropEvent* e) {
    const std::vector<std::string> paths = LocalFiles(e->mimeData());
    if (!onDropFiles_ || paths.empty()) return;
    e->acceptProposedAction();
    Dispatch([&] { onDropFiles_(this, paths); });
}

}  // namespace orvo::forms
