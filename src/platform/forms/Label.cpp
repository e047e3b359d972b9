// Labels: captions that size themselves, accelerators, transparent painting.
#include "platform/forms/Controls.h"

#include "platform/forms/Accessible.h"
#include "platform/forms/Text.h"

#include <QPainter>

#include <algorithm>
#include <string>

namespace orvo::forms {

// ---- Label

Label::Label(QWidget* parent) : ClickableControl<QWidget>(parent) {
    AdjustBounds();
    // Painted text: read out as a label would be.
    MarkAsText(this, [this] { return Caption(); });
}

void Label::SetCaption(std::string_view bytes) {
    if (bytes == caption_) return;  // ticks set the same text again and again
    caption_.assign(bytes);
    // TextExtent measures text_, not the caption bytes, so the decoded text has to be in place
    // before AdjustBounds runs.
    text_ = ToDisplay(bytes);
    AdjustBounds();
    update();
}

// Switching it on resizes at once to the current text; switching it off keeps the size the label
// has at that moment.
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
    // Hiding or showing the ampersands changes the width. The cached widths stay valid, because
    // they are keyed by the characters left after Shown.
    AdjustBounds();
    update();
}

void Label::SetFont(const TextFont& font) {
    ControlBase::SetFont(font);
    AdjustBounds();
}

// The colour is part of the font record, so the whole record is read, changed and set again.
// Unlike SetFont this needs no new bounds: a colour does not alter any advance.
void Label::SetFontColor(TColor color) {
    TextFont f = Font();
    f.Color = color;
    ControlBase::SetFont(f);
}

void Label::SetColor(TColor color) {
    color_ = color;
    update();
}

// An empty color_ means the label has no colour of its own and takes the background it inherits.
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
        // An ampersand is skipped and the character after it is copied unseen, even if that is
        // another ampersand: "A&&B" gives "A&B" and "&Open" gives "Open". One at the very end has
        // nothing to mark and is dropped.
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
    // A line without the digits 1 to 9 is already its own pattern and is measured directly,
    // uncached. Otherwise "125/500" and "348/500" both become "000/000" and share one entry.
    if (std::none_of(shown.cbegin(), shown.cend(), nonZeroDigit) || !UniformDigits(fm))
        return fm.horizontalAdvance(shown);
    QString pattern = shown;
    std::replace_if(pattern.begin(), pattern.end(), nonZeroDigit, QLatin1Char('0'));
    // Captions with changing words would let the cache grow without end. It is emptied before the
    // lookup, so the iterator taken next stays valid.
    if (widthCache_.size() > 64) widthCache_.clear();
    auto it = widthCache_.constFind(pattern);
    if (it == widthCache_.cend()) it = widthCache_.insert(pattern, fm.horizontalAdvance(pattern));
    return *it;
}

bool Label::UniformDigits(const QFontMetrics& fm) const {
    if (!uniformDigits_) {
        const int zero = fm.horizontalAdvance(QStringLiteral("0"));
        // The runs catch kerning between neighbouring digits, rising, falling and in the pairs 11,
        // 17 and 71. A sum can still match when a wide digit makes up for a narrow one, so the
        // loop below also measures each digit alone.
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
    // Empty text is measured as one space, which keeps the label one line high instead of letting
    // it collapse.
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
        // Both caches hold measurements of the old font and must go before AdjustBounds, which
        // would otherwise size the label from stale widths.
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

Label* MakeLabel(QWidget* parent, int left, int top, std::string_view caption, const TextFont& font) {
    auto* l = new Label(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetFont(font);
    // With the font already set, the caption is measured once in its final font. An empty caption
    // returns early from SetCaption; SetFont has then done the sizing.
    l->SetCaption(caption);
    return l;
}

}  // namespace orvo::forms
