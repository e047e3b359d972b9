/*
 * Builds Qt dialogs on the stack for choosing files, a font, a colour or a line of text, and runs
 * them through ExecReturningFocus, whose nested event loop holds the caller until the dialog
 * closes. The dialogs are filled from stored state or arguments, and the user's choice is taken
 * back after acceptance. File names are the exception: they are written while the dialog is still
 * open, because the accept check runs from inside done() and may refuse several choices in a row.
 */
#include "platform/forms/Dialogs.h"

#include "platform/forms/Dispatch.h"
#include "platform/forms/Text.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDir>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace orvo::forms {
namespace {

// Holds the dialog open until the accept check has run and let it close.
class CheckedFileDialog : public QFileDialog {
public:
    // Gets the first selected path; false keeps the dialog open. Left empty, it lets every
    // accepted choice through.
    std::function<bool(const QString&)> check;

    // Accepting and cancelling both end here. Returning without calling the base leaves the modal
    // loop running with the dialog on screen; a cancel skips the check, so it cannot be refused.
    void done(int result) override {
        if (result == QDialog::Accepted && check) {
            const QStringList files = selectedFiles();
            if (files.isEmpty() || !check(files.first())) return;
        }
        QFileDialog::done(result);
    }
};

QString ToQtPatterns(const QString& patterns) {
    QStringList out;
    for (QString p : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        p = p.trimmed();
        // As a Qt wildcard "*.*" asks for a dot in the name and would hide files without an
        // extension.
        if (p == QLatin1String("*.*")) p = QStringLiteral("*");
        if (!p.isEmpty()) out << p;
    }
    return out.join(QLatin1Char(' '));
}

}  // namespace

int ExecReturningFocus(QDialog& dialog) {
    // The dialog's loop runs other handlers, which may destroy this window; the QPointer then
    // turns null.
    const QPointer<QWidget> before = QApplication::activeWindow();
    const int result = dialog.exec();
    if (before && before->isVisible()) before->activateWindow();
    return result;
}

QStringList NameFiltersFrom(std::string_view filter) {
    const QStringList parts = ToDisplay(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts in pairs: "Desc|*.a;*.b|Desc2|*.*" gives "Desc (*.a *.b)" and "Desc2 (*)". A
    // last description without patterns is dropped, and an empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = ToQtPatterns(parts[i + 1]);
        filters << parts[i] + QStringLiteral(" (") + (patterns.isEmpty() ? QStringLiteral("*") : patterns) + QLatin1Char(')');
    }
    return filters;
}

FileDialog::FileDialog(QObject* owner, bool save) : QObject(owner), save_(save) {}

bool FileDialog::Execute() {
    CheckedFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, save_);
    dlg.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setWindowModality(Qt::ApplicationModal);
    const QStringList filters = NameFiltersFrom(filter_);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The stored index may not fit the present filter: with two entries, 0 selects the first
        // and 5 the second. The list must not be empty here, or the upper bound would fall below
        // the lower one.
        const int index = std::clamp(filterIndex_, 1, static_cast<int>(filters.size()));
        dlg.selectNameFilter(filters[index - 1]);
    }
    if (!fileName_.empty()) dlg.selectFile(PathFromBytes(fileName_));

    // Each attempt to accept overwrites fileName_, so a refused choice followed by a cancel needs
    // the old name back.
    const std::string before = fileName_;
    dlg.check = [&](const QString& chosen) {
        // Set before the handler runs, so that OnCanClose can read the candidate through
        // FileName().
        fileName_ = ResolveChosenPath(chosen);
        // With the details hidden, Qt names the filter in use by its shortened text.
        const auto* types = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // A row number also tells apart entries with equal descriptions, which a search by text
        // could not. It is -1 when nothing matches, and the stored index is then kept.
        const int used = types ? types->currentIndex() : static_cast<int>(filters.indexOf(dlg.selectedNameFilter()));
        bool canClose = true;
        // A handler may clear canClose and then throw; the reset makes the exception count as
        // consent all the same.
        if (!Dispatch([&] { if (OnCanClose) OnCanClose(this, canClose); })) canClose = true;
        // Rows count from 0 and the stored index from 1, so row 1 is kept as 2. A refused choice
        // leaves the index alone.
        if (canClose && used >= 0) filterIndex_ = used + 1;
        return canClose;
    };
    dialog_ = &dlg;
    const int result = ExecReturningFocus(dlg);
    // The dialog lives on this stack frame, so the pointer must not outlast the call.
    dialog_ = nullptr;
    if (result != QDialog::Accepted) {
        fileName_ = before;
        return false;
    }
    return true;
}

// ---- FontDialog

namespace {

struct NamedColor {
    TColor color;
    const char* name;
};

// The order here is the order in the colour list; the names are read as UTF-8.
constexpr NamedColor kClassicColors[] = {
    {clBlack, "Черный"},       {clMaroon, "Бордовый"},  {clGreen, "Зеленый"},  {clOlive, "Оливковый"},
    {clNavy, "Темно-синий"},   {clPurple, "Фиолетовый"}, {clTeal, "Сине-зеленый"}, {clGray, "Серый"},
    {clSilver, "Серебряный"},  {clRed, "Красный"},     {clLime, "Салатовый"},  {clYellow, "Желтый"},
    {clBlue, "Синий"},         {clFuchsia, "Фуксия"},  {clAqua, "Голубой"},    {clWhite, "Белый"},
};

// Qt's font dialog as the chooser inside ours. It would end itself on Esc
// and on Enter in its lists, hiding only the chooser; what ends it ends
// ours, the dialog the user sees. Enter elsewhere in it goes on to our
// dialog's default button, as in any other of its controls.
class FontChooser : public QFontDialog {
public:
    explicit FontChooser(QDialog* dialog) : QFontDialog(dialog), dialog_(dialog) {
        // A QDialog is a window of its own even with a parent; the plain widget type embeds it in
        // the layout.
        setWindowFlags(Qt::Widget);
        setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    }

    void done(int result) override { dialog_->done(result); }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // An ignored key event goes on to the parent widget, here the outer dialog.
            e->ignore();
            return;
        }
        QFontDialog::keyPressEvent(e);
    }

private:
    QDialog* dialog_;
};

QIcon Swatch(TColor color) {
    QPixmap pm(24, 12);
    pm.fill(ToQColor(color));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // The one-pixel pen draws one pixel beyond the given width and height, so 23 by 11 just fills
    // the 24 by 12 pixmap.
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

}  // namespace

bool FontDialog::Execute() {
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Шрифт"));
    dlg.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dlg);

    // Qt's font dialog works in points; the windows' fonts are sized in pixels.
    QFont shown = font_.Font;
    // The face actually drawn, so that a family standing in for one the
    // windows name is the one selected.
    const QString drawnFamily = QFontInfo(font_.Font).family();
    shown.setFamily(drawnFamily);
    // pixelSize() is -1 for a font sized in points, which is left as it is. 16 pixels become 12
    // points at 96 dots per inch; the floor of 1 is there because Qt refuses a point size of 0.
    if (shown.pixelSize() > 0) shown.setPointSize(std::max(1, PixelsToPoints(shown.pixelSize())));
    auto* faces = new FontChooser(&dlg);
    faces->setObjectName(QStringLiteral("faces"));
    faces->setCurrentFont(shown);
    layout->addWidget(faces);

    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(QStringLiteral("Цвет:"), &dlg);
    auto* colors = new QComboBox(&dlg);
    colors->setObjectName(QStringLiteral("color"));
    // The TColor travels as item data: findData looks it up below, and currentData gives it back
    // after OK.
    for (const NamedColor& c : kClassicColors) colors->addItem(Swatch(c.color), QString::fromUtf8(c.name), c.color);
    int current = colors->findData(font_.Color);
    // A colour outside the table gets an entry of its own, named like "#rrggbb", so that OK
    // without touching the list keeps it.
    if (current < 0) {
        colors->addItem(Swatch(font_.Color), ToQColor(font_.Color).name(), font_.Color);
        current = colors->count() - 1;
    }
    colors->setCurrentIndex(current);
    colorLabel->setBuddy(colors);
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(colors, 1);
    layout->addLayout(colorRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    // The chooser's own hidden OK is a default button, so the box would not
    // make its OK one: Enter would do nothing.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(buttons);

    if (ExecReturningFocus(dlg) != QDialog::Accepted) return false;
    QFont chosen = faces->currentFont();
    // Back to pixels, the unit TextFont keeps; 12 points become 16 pixels again.
    if (chosen.pointSize() > 0) chosen.setPixelSize(PointsToPixels(chosen.pointSize()));
    // The face left as it was keeps the name the windows gave it.
    if (chosen.family() == drawnFamily) chosen.setFamily(font_.Font.family());
    font_.Font = chosen;
    font_.Color = colors->currentData().toInt();
    return true;
}

// ---- ColorDialog

bool ColorDialog::Execute() {
    QColorDialog dlg(ToQColor(color_));
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    dlg.setWindowModality(Qt::ApplicationModal);
    if (ExecReturningFocus(dlg) != QDialog::Accepted) return false;
    // selectedColor() holds a colour only once the dialog has been accepted, so it is read after
    // the run.
    color_ = FromQColor(dlg.selectedColor());
    return true;
}

// ---- InputBox

std::string InputBox(std::string_view caption, std::string_view prompt, std::string_view deflt) {
    QDialog dlg;
    dlg.setWindowTitle(ToDisplay(caption));
    dlg.setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(ToDisplay(prompt), &dlg);
    layout->addWidget(label);
    auto* edit = new QLineEdit(&dlg);
    edit->setObjectName(QStringLiteral("value"));
    const QString initial = ToDisplay(deflt);
    // The limit is on typing; a longer initial text is kept whole.
    edit->setMaxLength(std::max<int>(255, static_cast<int>(initial.size())));
    edit->setText(initial);
    edit->selectAll();
    edit->setMinimumWidth(320);
    label->setBuddy(edit);
    layout->addWidget(edit);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dlg);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    // An auto-default button becomes the default while it has the focus; with this off, Cancel
    // does not take Enter away from OK.
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    // The size hint counts the widgets laid out so far, so this has to follow the filling of the
    // layout.
    dlg.setFixedSize(dlg.sizeHint());
    edit->setFocus();

    if (ExecReturningFocus(dlg) != QDialog::Accepted) return std::string(deflt);
    // Untouched text returns the caller's bytes directly, so the result does not depend on
    // decoding and encoding being exact inverses.
    return edit->text() == initial ? std::string(deflt) : FromDisplay(edit->text());
}

}  // namespace orvo::forms
