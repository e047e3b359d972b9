/*
 * Wraps Qt's widgets as controls that take captions as bytes and report to handlers such as
 * OnClick and OnChange, which run inside Dispatch. Captions are kept as given and converted with
 * ToDisplay for showing. A page control joins a row of tab buttons to a stack of pages; each sheet
 * registers itself with its owner on construction, and one index then serves the page list, the
 * stack, the button group and the row.
 */
#include "platform/forms/Controls.h"

#include "platform/forms/Menu.h"
#include "platform/forms/Text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include "common/Errors.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace orvo::forms {

// buttons() holds what is still down after the event, so releasing the left button alone gives no
// ssLeft; ButtonOf tells which button caused the event.
ShiftState ShiftOf(const QMouseEvent* e) {
    ShiftState s = 0;
    const auto mods = e->modifiers();
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    const auto buttons = e->buttons();
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    if (e->type() == QEvent::MouseButtonDblClick) s |= ssDouble;
    return s;
}

// Any button other than right and middle, such as a side button, counts as left.
MouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Left;
    }
}

namespace detail {

TextFont FontOf(const QWidget* w) { return {w->font(), FromQColor(w->palette().color(QPalette::WindowText))}; }

// Three roles take the colour because Qt's widgets draw from different ones: labels WindowText,
// entry fields Text, push buttons ButtonText. FontOf reads it back from WindowText.
void ApplyFont(QWidget* w, const TextFont& font) {
    QPalette p = w->palette();
    const QColor c = ToQColor(font.Color);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, c);
    w->setPalette(p);
    w->setFont(font.Font);
}

void SetBackground(QWidget* w, TColor color, QPalette::ColorRole role) {
    QPalette p = w->palette();
    p.setColor(role, ToQColor(color));
    w->setPalette(p);
    // A plain child widget does not fill itself with its Window colour unless told to; the other
    // roles are painted by the widget's own drawing.
    if (role == QPalette::Window) w->setAutoFillBackground(true);
}

TColor Background(const QWidget* w, QPalette::ColorRole role) { return FromQColor(w->palette().color(role)); }

}  // namespace detail

// ---- Button

Button::Button(QWidget* parent) : ControlBase<QPushButton>(parent) {
    // Otherwise a focused button in a dialog would become the default one and take the Enter key.
    setAutoDefault(false);
    QObject::connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void Button::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    setText(ToDisplay(bytes));
}

void Button::Click() {
    Dispatch([&] { if (OnClick) OnClick(this); });
}

// ---- Panel

Panel::Panel(QWidget* parent) : ClickableControl<QFrame>(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
}

void Panel::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    // QFrame has no text of its own, so paintEvent draws the caption and needs a repaint to show
    // the new one.
    update();
}

void Panel::SetBevelWidth(int width) {
    // Zero or less removes the frame: -1 gives NoFrame and a line width of 0.
    setFrameStyle(width > 0 ? (QFrame::Panel | QFrame::Raised) : QFrame::NoFrame);
    setLineWidth(std::max(0, width));
}

void Panel::SetPopupMenu(PopupMenu* menu) {
    if (menu) menu->AttachHolder(this);
}

void Panel::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (caption_.empty()) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // contentsRect() lies inside the bevel, so the text is centred within the frame drawn above.
    // An ampersand underlines the letter after it.
    p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextShowMnemonic, ToDisplay(caption_));
}

// ---- CheckBox, GroupBox, Bevel

CheckBox::CheckBox(QWidget* parent) : ControlBase<QCheckBox>(parent) {
    // clicked, unlike toggled, is not emitted by setChecked(), so setting the box from code does
    // not run OnClick.
    QObject::connect(this, &QCheckBox::clicked, this, [this] { Dispatch([&] { if (OnClick) OnClick(this); }); });
}

void CheckBox::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    setText(ToDisplay(bytes));
}

GroupBox::GroupBox(QWidget* parent) : ControlBase<QGroupBox>(parent) {}

void GroupBox::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    setTitle(ToDisplay(bytes));
}

Bevel::Bevel(QWidget* parent) : ControlBase<QFrame>(parent) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    setMidLineWidth(0);
}

// ---- PageControl, TabSheet

namespace {
constexpr int kTabHeight = 23;
constexpr int kTabGap = 3;
}  // namespace

PageControl::PageControl(QWidget* parent)
    : ControlBase<QWidget>(parent), group_(new QButtonGroup(this)), tabs_(new QWidget(this)), stack_(new QStackedWidget(this)) {
    group_->setExclusive(true);
    auto* row = new QHBoxLayout(tabs_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The stretch stays last, as AddPage inserts each button before it; this keeps the tabs at the
    // left.
    row->addStretch(1);
    QObject::connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        // Clicking the tab already open changes nothing and must not run OnChange.
        if (id == stack_->currentIndex()) return;
        SetActivePageIndex(id);
        Dispatch([&] { if (OnChange) OnChange(this); });
    });
    Arrange();
}

// Pages are only ever appended, which keeps the shared index valid. The stack makes its first page
// current by itself, so button 0 is checked to match.
void PageControl::AddPage(TabSheet* page) {
    const int index = static_cast<int>(pages_.size());
    pages_.push_back(page);
    stack_->addWidget(page);
    auto* button = new QToolButton(tabs_);
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFixedHeight(kTabHeight);
    group_->addButton(button, index);
    auto* row = static_cast<QHBoxLayout*>(tabs_->layout());
    row->insertWidget(index, button);
    if (index == 0) button->setChecked(true);
}

int PageControl::ActivePageIndex() const { return pages_.empty() ? -1 : stack_->currentIndex(); }

// An empty stack has index -1, which the cast would turn into a huge position and at() would
// throw.
TabSheet* PageControl::ActivePage() const { return pages_.empty() ? nullptr : pages_.at(static_cast<size_t>(stack_->currentIndex())); }

// An index out of range is ignored. OnChange does not run from here: setChecked() emits no
// idClicked, so only a click on a tab reports a change.
void PageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount()) return;
    stack_->setCurrentIndex(index);
    if (auto* b = group_->button(index)) b->setChecked(true);
}

QAbstractButton* PageControl::TabButton(int index) const { return group_->button(index); }

void PageControl::resizeEvent(QResizeEvent* e) {
    ControlBase<QWidget>::resizeEvent(e);
    Arrange();
}

// With a height of 226 the pages start at 26 and are 200 high; a control lower than 26 gives them
// height 0, not a negative one.
void PageControl::Arrange() {
    tabs_->setGeometry(0, 0, width(), kTabHeight);
    stack_->setGeometry(0, kTabHeight + kTabGap, width(), std::max(0, height() - kTabHeight - kTabGap));
}

TabSheet::TabSheet(PageControl* owner) : ControlBase<QWidget>(owner->stack_), owner_(owner) { owner->AddPage(this); }

void TabSheet::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    // The button exists by now because the constructor has called AddPage. An unlisted sheet would
    // have index -1, for which the group returns no button.
    if (auto* b = owner_->TabButton(PageIndex())) b->setText(ToDisplay(bytes));
}

int TabSheet::PageIndex() const {
    const auto& pages = owner_->pages_;
    const auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

}  // namespace orvo::forms
