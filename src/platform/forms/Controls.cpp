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

MouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return MouseButton::Left;
    }
}

namespace detail {

TextFont FontOf(const QWidget* w) { return {w->font(), FromQColor(w->palette().color(QPalette::WindowText))}; }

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
    if (role == QPalette::Window) w->setAutoFillBackground(true);
}

TColor Background(const QWidget* w, QPalette::ColorRole role) { return FromQColor(w->palette().color(role)); }

}  // namespace detail

// ---- Label

Label::Label(QWidget* parent) : ClickableControl<QWidget>(parent) { AdjustBounds(); }

void Label::SetCaption(std::string_view bytes) {
    if (bytes == caption_) return;  // ticks set the same text again and again
    caption_.assign(bytes);
    text_ = ToDisplay(bytes);
    AdjustBounds();
    update();
}

void Label::SetAutoSize(bool on) {
    autoSize_ = on;
    AdjustBounds();
}

void Label::SetAlignment(Alignment a) {
    alignment_ = a;
    update();
}

void Label::SetShowAccelChar(bool on) {
    showAccel_ = on;
    AdjustBounds();
    update();
}

void Label::SetFont(const TextFont& font) {
    ControlBase::SetFont(font);
    AdjustBounds();
}

void Label::SetFontColor(TColor color) {
    TextFont f = Font();
    f.Color = color;
    ControlBase::SetFont(f);
}

void Label::SetColor(TColor color) {
    color_ = color;
    update();
}

TColor Label::Color() const { return color_ ? *color_ : detail::Background(this); }

void Label::SetParentColor() {
    color_.reset();
    update();
}

int Label::TextFlags() const { return Qt::TextSingleLine | (showAccel_ ? Qt::TextShowMnemonic : 0); }

namespace {
// The characters shown of a line: with accelerators on, "&x" shows x and "&&" one "&".
QString Shown(const QString& line, bool accel) {
    if (!accel || !line.contains(QLatin1Char('&'))) return line;
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('&') && i + 1 < line.size()) ++i;
        else if (line[i] == QLatin1Char('&')) continue;
        out += line[i];
    }
    return out;
}
}  // namespace

// Counters such as "125/500" change every tick. Where the font's digits all
// take one advance and do not kern, a line is as wide as its pattern with
// every digit a zero, so each pattern is shaped once.
int Label::LineWidth(const QFontMetrics& fm, const QString& line) const {
    const QString shown = Shown(line, showAccel_);
    const auto nonZeroDigit = [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); };
    if (std::none_of(shown.cbegin(), shown.cend(), nonZeroDigit) || !UniformDigits(fm))
        return fm.horizontalAdvance(shown);
    QString pattern = shown;
    std::replace_if(pattern.begin(), pattern.end(), nonZeroDigit, QLatin1Char('0'));
    if (widthCache_.size() > 64) widthCache_.clear();
    auto it = widthCache_.constFind(pattern);
    if (it == widthCache_.cend()) it = widthCache_.insert(pattern, fm.horizontalAdvance(pattern));
    return *it;
}

bool Label::UniformDigits(const QFontMetrics& fm) const {
    if (!uniformDigits_) {
        const int zero = fm.horizontalAdvance(QStringLiteral("0"));
        bool uniform = fm.horizontalAdvance(QStringLiteral("0123456789")) == 10 * zero &&
                       fm.horizontalAdvance(QStringLiteral("9876543210")) == 10 * zero &&
                       fm.horizontalAdvance(QStringLiteral("1171")) == 4 * zero;
        for (char d = '1'; uniform && d <= '9'; ++d)
            uniform = fm.horizontalAdvance(QString(QLatin1Char(d))) == zero;
        uniformDigits_ = uniform;
    }
    return *uniformDigits_;
}

QSize Label::TextExtent() const {
    const QFontMetrics fm(font());
    const QStringList lines = (text_.isEmpty() ? QStringLiteral(" ") : text_).split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& line : lines) w = std::max(w, LineWidth(fm, line));
    return {w, fm.height() * static_cast<int>(lines.size())};
}

void Label::AdjustBounds() {
    if (autoSize_) resize(TextExtent());
}

void Label::changeEvent(QEvent* e) {
    ClickableControl<QWidget>::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        uniformDigits_.reset();
        widthCache_.clear();
        AdjustBounds();
    }
    if (e->type() == QEvent::FontChange || e->type() == QEvent::PaletteChange) update();
}

void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color_ ? ToQColor(*color_) : palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QFontMetrics fm(font());
    const int lineHeight = fm.height();
    const QStringList lines = text_.split(QLatin1Char('\n'));
    int y = 0;
    for (const QString& line : lines) {
        const int lw = LineWidth(fm, line);
        const int x = alignment_ == Alignment::Center ? (width() - lw) / 2 : 0;
        p.drawText(QRect(x, y, std::max(lw, width() - x), lineHeight), Qt::AlignLeft | Qt::AlignTop | TextFlags(), line);
        y += lineHeight;
    }
}

// ---- Shape

Shape::Shape(QWidget* parent) : ControlBase<QWidget>(parent) {}

void Shape::SetShape(ShapeType type) {
    type_ = type;
    update();
}

void Shape::SetBrushColor(TColor color) {
    brush_ = color;
    update();
}

void Shape::SetPenColor(TColor color) {
    pen_ = color;
    update();
}

void Shape::SetPenWidth(int width) {
    penWidth_ = std::max(0, width);
    update();
}

QRect Shape::FigureRect() const {
    int x = penWidth_ / 2;
    int y = x;
    int w = width() - penWidth_ + 1;
    int h = height() - penWidth_ + 1;
    if (penWidth_ == 0) {
        --w;
        --h;
    }
    if (type_ == ShapeType::Circle) {
        const int s = std::min(w, h);
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    return {x, y, w, h};
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = FigureRect();
    if (r.width() <= 0 || r.height() <= 0) return;
    // The pen runs along the figure's outermost pixel centres, as a classic
    // box of right and bottom exclusive edges is outlined.
    const QRectF path(r.x() + 0.5, r.y() + 0.5, r.width() - 1, r.height() - 1);
    if (penWidth_ > 0) {
        QPen pen(ToQColor(pen_));
        pen.setWidth(penWidth_);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(ToQColor(brush_));
    if (type_ == ShapeType::Circle) {
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(path);
    } else {
        p.drawRect(path);
    }
}

// ---- Image

Image::Image(QWidget* parent) : ClickableControl<QWidget>(parent) {}

void Image::SetPicture(const QPixmap& picture) {
    picture_ = picture;
    update();
}

void Image::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawPixmap(0, 0, picture_);
}

// ---- SpeedButton, Button

SpeedButton::SpeedButton(QWidget* parent) : ControlBase<QToolButton>(parent) {
    QObject::connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void SpeedButton::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    setText(ToDisplay(bytes));
}

void SpeedButton::SetGlyph(const QPixmap& glyph) {
    setIcon(QIcon(glyph));
    setIconSize(glyph.size());
}

void SpeedButton::Click() {
    Dispatch([&] { if (OnClick) OnClick(this); });
}

Button::Button(QWidget* parent) : ControlBase<QPushButton>(parent) {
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
    update();
}

void Panel::SetBevelWidth(int width) {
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
    p.drawText(contentsRect(), Qt::AlignCenter | Qt::TextShowMnemonic, ToDisplay(caption_));
}

// ---- Edit

Edit::Edit(QWidget* parent) : ControlBase<QLineEdit>(parent) {}

void Edit::SetText(std::string_view bytes) {
    bytes_.assign(bytes);
    shown_ = ToDisplay(bytes);
    setText(shown_);
    setCursorPosition(0);
}

std::string Edit::Text() const { return text() == shown_ ? bytes_ : FromDisplay(text()); }

// ---- ListBox

class ListBoxModel : public QAbstractListModel {
public:
    orvo::LineStore items;
    int known = 0;  // rows the view has been told of
    int updating = 0;

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : known; }

    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= known) return {};
        return ToDisplay(items[static_cast<size_t>(index.row())]);
    }

    void Append(std::string_view item) {
        ListRows(items.size() + 1);
        items.Add(item);
        if (updating == 0) Flush();
    }

    void Flush() {
        const int n = ListRows(items.size());
        if (n <= known) return;
        beginInsertRows({}, known, n - 1);
        known = n;
        endInsertRows();
    }

    void Assign(orvo::LineStore store) {
        const int rows = ListRows(store.size());
        beginResetModel();
        items = std::move(store);
        known = updating == 0 ? rows : 0;
        endResetModel();
    }

    void Clear() {
        beginResetModel();
        items.Clear();
        known = 0;
        endResetModel();
    }
};

namespace {
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(height_);
        return s;
    }

private:
    int height_;
};
}  // namespace

ListBox::ListBox(QWidget* parent) : ControlBase<QListView>(parent), model_(new ListBoxModel) {
    model_->setParent(this);
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

ListBox::~ListBox() = default;

int ListRows(std::size_t entries) {
    if (entries > static_cast<std::size_t>(INT_MAX))
        throw orvo::EListError("List capacity out of bounds (" + std::to_string(entries) + ")");
    return static_cast<int>(entries);
}

int ListBox::Count() const { return ListRows(model_->items.size()); }

std::string_view ListBox::Items(int index) const {
    if (index < 0) throw std::out_of_range("ListBox index out of range");
    return model_->items.At(static_cast<size_t>(index));
}

const orvo::LineStore& ListBox::Store() const { return model_->items; }

std::vector<std::string> ListBox::Strings() const { return model_->items.ToStrings(); }

void ListBox::Add(std::string_view item) { model_->Append(item); }

void ListBox::Assign(orvo::LineStore items) { model_->Assign(std::move(items)); }

void ListBox::Clear() { model_->Clear(); }

void ListBox::BeginUpdate() {
    if (model_->updating++ == 0) setUpdatesEnabled(false);
}

void ListBox::EndUpdate() {
    if (model_->updating == 0) return;
    if (--model_->updating == 0) {
        model_->Flush();
        setUpdatesEnabled(true);
    }
}

int ListBox::ItemIndex() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ListBox::SetItemIndex(int index) {
    if (index < 0 || index >= model_->known) {
        clearSelection();
        return;
    }
    setCurrentIndex(model_->index(index));
}

bool ListBox::Selected(int index) const {
    return index >= 0 && index < model_->known && selectionModel()->isSelected(model_->index(index));
}

void ListBox::SetItemHeight(int height) { setItemDelegate(new FixedHeightDelegate(height, this)); }

void ListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListView::mouseDoubleClickEvent(e);
    e->accept();
    if (e->button() == Qt::LeftButton && OnDblClick) Dispatch([&] { OnDblClick(this); });
}

// ---- CheckBox, GroupBox, Bevel

CheckBox::CheckBox(QWidget* parent) : ControlBase<QCheckBox>(parent) {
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
    row->addStretch(1);
    QObject::connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == stack_->currentIndex()) return;
        SetActivePageIndex(id);
        Dispatch([&] { if (OnChange) OnChange(this); });
    });
    Arrange();
}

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

TabSheet* PageControl::ActivePage() const { return pages_.empty() ? nullptr : pages_.at(static_cast<size_t>(stack_->currentIndex())); }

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

void PageControl::Arrange() {
    tabs_->setGeometry(0, 0, width(), kTabHeight);
    stack_->setGeometry(0, kTabHeight + kTabGap, width(), std::max(0, height() - kTabHeight - kTabGap));
}

TabSheet::TabSheet(PageControl* owner) : ControlBase<QWidget>(owner->stack_), owner_(owner) { owner->AddPage(this); }

void TabSheet::SetCaption(std::string_view bytes) {
    caption_.assign(bytes);
    if (auto* b = owner_->TabButton(PageIndex())) b->setText(ToDisplay(bytes));
}

int TabSheet::PageIndex() const {
    const auto& pages = owner_->pages_;
    const auto it = std::find(pages.begin(), pages.end(), this);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

Label* MakeLabel(QWidget* parent, int left, int top, std::string_view caption, const TextFont& font) {
    auto* l = new Label(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetFont(font);
    l->SetCaption(caption);
    return l;
}

}  // namespace orvo::forms
