#pragma once
// Thin controls over Qt widgets with the properties and events the windows'
// layouts use. Every control is a child widget of a form or another control;
// siblings stack in creation order, so a later one lies over an earlier one
// and takes the pointer where they overlap.
#include "common/LineStore.h"
#include "platform/forms/Colors.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Events.h"
#include "platform/forms/Fonts.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QHash>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QButtonGroup;
class QStackedWidget;

namespace orvo::forms {

class PopupMenu;

ShiftState ShiftOf(const QMouseEvent* e);
MouseButton ButtonOf(Qt::MouseButton button);

namespace detail {
TextFont FontOf(const QWidget* w);
void ApplyFont(QWidget* w, const TextFont& font);
void SetBackground(QWidget* w, TColor color, QPalette::ColorRole role = QPalette::Window);
TColor Background(const QWidget* w, QPalette::ColorRole role = QPalette::Window);
}  // namespace detail

// Geometry, flags, font and mouse events shared by all controls.
template <class W>
class ControlBase : public W {
public:
    // Visible from the start, like the classic controls, also when the
    // parent is already on screen (where Qt would leave a new child hidden).
    explicit ControlBase(QWidget* parent) : W(parent) {
        this->setMouseTracking(true);
        if (parent && parent->isVisible()) this->show();
    }

    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void SetLeft(int v) { this->move(v, this->y()); }
    void SetTop(int v) { this->move(this->x(), v); }
    void SetWidth(int v) { this->resize(v, this->height()); }
    void SetHeight(int v) { this->resize(this->width(), v); }
    void SetBounds(int left, int top, int width, int height) { this->setGeometry(left, top, width, height); }

    // The control's own flags, whatever its parents' are.
    bool Visible() const { return this->parentWidget() ? this->isVisibleTo(this->parentWidget()) : this->isVisible(); }
    void SetVisible(bool v) { this->setVisible(v); }
    bool Enabled() const { return !this->testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool v) { this->setEnabled(v); }

    TextFont Font() const { return detail::FontOf(this); }
    void SetFont(const TextFont& font) { detail::ApplyFont(this, font); }

    MouseMoveEvent OnMouseMove;
    MouseEvent OnMouseDown;
    MouseEvent OnMouseUp;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        W::mousePressEvent(e);
        e->accept();
        if (OnMouseDown) {
            const QPoint p = e->position().toPoint();
            Dispatch([&] { OnMouseDown(this, ButtonOf(e->button()), ShiftOf(e), p.x(), p.y()); });
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        W::mouseReleaseEvent(e);
        e->accept();
        if (OnMouseUp) {
            const QPoint p = e->position().toPoint();
            Dispatch([&] { OnMouseUp(this, ButtonOf(e->button()), ShiftOf(e), p.x(), p.y()); });
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        W::mouseMoveEvent(e);
        e->accept();
        if (OnMouseMove) {
            const QPoint p = e->position().toPoint();
            Dispatch([&] { OnMouseMove(this, ShiftOf(e), p.x(), p.y()); });
        }
    }
};

// A control that is clicked by a left press and release on it.
template <class W>
class ClickableControl : public ControlBase<W> {
public:
    using ControlBase<W>::ControlBase;

    NotifyEvent OnClick;
    void Click() { Dispatch([&] { if (OnClick) OnClick(this); }); }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) leftDown_ = true;
        ControlBase<W>::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const bool click = e->button() == Qt::LeftButton && leftDown_ && this->rect().contains(e->position().toPoint());
        if (e->button() == Qt::LeftButton) leftDown_ = false;
        ControlBase<W>::mouseReleaseEvent(e);
        if (click) Click();
    }

private:
    bool leftDown_ = false;
};

enum class Alignment { Left, Center };

// Text that sizes itself to its lines from its top-left corner whenever its
// text or font changes: as wide as the widest line, as tall as all lines; an
// empty text measures as one blank. The background is painted, in the
// parent's colour until a colour of its own is set.
class Label : public ClickableControl<QWidget> {
public:
    explicit Label(QWidget* parent);

    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }
    void SetAutoSize(bool on);
    bool AutoSize() const { return autoSize_; }
    void SetAlignment(Alignment a);
    Alignment GetAlignment() const { return alignment_; }
    // On: "&x" shows x underlined and "&&" one "&"; off: shown as is.
    void SetShowAccelChar(bool on);
    bool ShowAccelChar() const { return showAccel_; }

    void SetFont(const TextFont& font);
    void SetFontColor(TColor color);
    TColor FontColor() const { return Font().Color; }
    void SetColor(TColor color);
    TColor Color() const;
    // Follow the parent's colour again.
    void SetParentColor();

    // The size AutoSize gives the current text in the current font.
    QSize TextExtent() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void AdjustBounds();
    int TextFlags() const;
    int LineWidth(const QFontMetrics& fm, const QString& line) const;
    bool UniformDigits(const QFontMetrics& fm) const;

    std::string caption_;
    QString text_;
    mutable std::optional<bool> uniformDigits_;  // of the current font
    mutable QHash<QString, int> widthCache_;     // digit pattern -> width
    std::optional<TColor> color_;
    bool autoSize_ = true;
    bool showAccel_ = true;
    Alignment alignment_ = Alignment::Left;
};

// A label at its top-left corner, sized to its caption in the font.
Label* MakeLabel(QWidget* parent, int left, int top, std::string_view caption, const TextFont& font);

enum class ShapeType { Rectangle, Circle };

// A filled figure with a border line, inset by half the pen width; a circle
// is the largest one centred in the control.
class Shape : public ControlBase<QWidget> {
public:
    explicit Shape(QWidget* parent);

    void SetShape(ShapeType type);
    ShapeType GetShape() const { return type_; }
    void SetBrushColor(TColor color);
    TColor BrushColor() const { return brush_; }
    void SetPenColor(TColor color);
    TColor PenColor() const { return pen_; }
    void SetPenWidth(int width);
    int PenWidth() const { return penWidth_; }

    // The figure's bounding box in control pixels, as painted.
    QRect FigureRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    ShapeType type_ = ShapeType::Rectangle;
    TColor brush_ = clWhite;
    TColor pen_ = clBlack;
    int penWidth_ = 1;
};

// A picture drawn at the control's top-left corner, not stretched.
class Image : public ClickableControl<QWidget> {
public:
    explicit Image(QWidget* parent);
    void SetPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap picture_;
};

class SpeedButton : public ControlBase<QToolButton> {
public:
    explicit SpeedButton(QWidget* parent);
    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }
    void SetGlyph(const QPixmap& glyph);
    NotifyEvent OnClick;
    void Click();

private:
    std::string caption_;
};

class Button : public ControlBase<QPushButton> {
public:
    explicit Button(QWidget* parent);
    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }
    // Enter in the button's form presses the default button.
    void SetDefault(bool on) { setDefault(on); }
    bool Default() const { return isDefault(); }
    NotifyEvent OnClick;
    void Click();

private:
    std::string caption_;
};

// A raised 1-pixel bevel by default; children are clipped to it.
class Panel : public ClickableControl<QFrame> {
public:
    explicit Panel(QWidget* parent);
    void SetColor(TColor color) { detail::SetBackground(this, color); }
    TColor Color() const { return detail::Background(this); }
    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }
    void SetBevelWidth(int width);
    // Opens on a right-button release over the panel; the key combinations
    // act through the form the menu is attached to.
    void SetPopupMenu(PopupMenu* menu);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::string caption_;
};

class Edit : public ControlBase<QLineEdit> {
public:
    explicit Edit(QWidget* parent);
    void SetText(std::string_view bytes);
    // The bytes given, or the edited text as UTF-8.
    std::string Text() const;
    void SetReadOnly(bool on) { setReadOnly(on); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetColor(TColor color) { detail::SetBackground(this, color, QPalette::Base); }
    TColor Color() const { return detail::Background(this, QPalette::Base); }

private:
    std::string bytes_;
    QString shown_;
};

class ListBoxModel;

// The rows of a list box holding `entries`: Qt counts a view's rows in an
// int, and so do the readers of the count (the cue index, the playlist's
// loops). EListError "List capacity out of bounds (<entries>)" past INT_MAX.
int ListRows(std::size_t entries);

// A list of byte strings. Items are shown decoded, only the rows the view
// asks for; BeginUpdate/EndUpdate batch appends so the view learns of them once.
class ListBox : public ControlBase<QListView> {
public:
    explicit ListBox(QWidget* parent);
    ~ListBox() override;

    int Count() const;  // never past INT_MAX: Add and Assign refuse more
    // Valid until the list next changes.
    std::string_view Items(int index) const;
    const orvo::LineStore& Store() const;
    // A copy, for callers that keep the entries.
    std::vector<std::string> Strings() const;
    void Add(std::string_view item);
    // Replaces all entries at once, as one reset of the view.
    void Assign(orvo::LineStore items);
    void Clear();
    void BeginUpdate();
    void EndUpdate();

    // -1 when none is selected.
    int ItemIndex() const;
    void SetItemIndex(int index);
    bool Selected(int index) const;
    void SetItemHeight(int height);
    void SetColor(TColor color) { detail::SetBackground(this, color, QPalette::Base); }

    NotifyEvent OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    ListBoxModel* model_;
};

class CheckBox : public ControlBase<QCheckBox> {
public:
    explicit CheckBox(QWidget* parent);
    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on) { setChecked(on); }
    NotifyEvent OnClick;

private:
    std::string caption_;
};

class GroupBox : public ControlBase<QGroupBox> {
public:
    explicit GroupBox(QWidget* parent);
    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }

private:
    std::string caption_;
};

// A lowered frame.
class Bevel : public ControlBase<QFrame> {
public:
    explicit Bevel(QWidget* parent);
};

class PageControl;

// A page of a PageControl; its children are placed in page coordinates.
class TabSheet : public ControlBase<QWidget> {
public:
    explicit TabSheet(PageControl* owner);
    void SetCaption(std::string_view bytes);
    const std::string& Caption() const { return caption_; }
    int PageIndex() const;

private:
    friend class PageControl;
    PageControl* owner_;
    std::string caption_;
};

// Pages with their tabs drawn as a row of buttons; the active page is kept
// between showings.
class PageControl : public ControlBase<QWidget> {
public:
    explicit PageControl(QWidget* parent);

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TabSheet* Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    TabSheet* ActivePage() const;
    // The tab button of a page, for tests and focus.
    QAbstractButton* TabButton(int index) const;

    NotifyEvent OnChange;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TabSheet;
    void AddPage(TabSheet* page);
    void Arrange();

    std::vector<TabSheet*> pages_;
    QButtonGroup* group_;
    QWidget* tabs_;
    QStackedWidget* stack_;
};

}  // namespace orvo::forms
