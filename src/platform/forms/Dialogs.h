#pragma once
// The file, font and colour dialogs and the input box, all Qt's own widget
// dialogs (never the desktop's native ones), shown application-modal; timers
// keep firing while they are up.
#include "platform/forms/Colors.h"
#include "platform/forms/Events.h"
#include "platform/forms/Fonts.h"

#include <QObject>
#include <QStringList>
#include <string>
#include <string_view>

class QDialog;
class QFileDialog;

namespace orvo::forms {

// Runs the dialog modally; once it has closed, the window that was active
// before it is the active one again. Without a window manager nobody else
// gives the focus back: it stays on the root window and no key would reach
// the player until a click.
int ExecReturningFocus(QDialog& dialog);

// "Desc|*.a;*.b|Desc2|*.*" as Qt name filters; "*.*" lists every file.
QStringList NameFiltersFrom(std::string_view filter);

class FileDialog : public QObject {
public:
    void SetFilter(std::string_view filter) { filter_.assign(filter); }
    const std::string& Filter() const { return filter_; }
    // 1-based; the entry in use at the last accepted choice.
    void SetFilterIndex(int index) { filterIndex_ = index; }
    int FilterIndex() const { return filterIndex_; }
    // Offered as the initial name; while the accept check runs, the full
    // path being accepted; after Execute, the accepted path (unchanged when
    // cancelled).
    void SetFileName(std::string_view bytes) { fileName_.assign(bytes); }
    const std::string& FileName() const { return fileName_; }

    // Runs when the user accepts a name, while the dialog is still up; left
    // true, the dialog closes. An exception in it is shown with the error
    // display and the dialog then closes as if accepted.
    CloseQueryEvent OnCanClose;

    // True when a name was accepted.
    bool Execute();

    // The dialog while Execute runs, else null.
    QFileDialog* Dialog() const { return dialog_; }

protected:
    FileDialog(QObject* owner, bool save);

private:
    bool save_;
    std::string filter_;
    int filterIndex_ = 1;
    std::string fileName_;
    QFileDialog* dialog_ = nullptr;
};

// Accepts a typed name of a file that does not exist.
class OpenDialog : public FileDialog {
public:
    explicit OpenDialog(QObject* owner = nullptr) : FileDialog(owner, false) {}
};

// Replaces an existing file without asking and adds no extension.
class SaveDialog : public FileDialog {
public:
    explicit SaveDialog(QObject* owner = nullptr) : FileDialog(owner, true) {}
};

// Face, size and style with the effects: colour (one of the sixteen classic
// colours), underline and strike-out. Sizes are not limited.
class FontDialog : public QObject {
public:
    explicit FontDialog(QObject* owner = nullptr) : QObject(owner) {}
    void SetFont(const TextFont& font) { font_ = font; }
    const TextFont& Font() const { return font_; }
    bool Execute();

private:
    TextFont font_;
};

class ColorDialog : public QObject {
public:
    explicit ColorDialog(QObject* owner = nullptr) : QObject(owner) {}
    void SetColor(TColor color) { color_ = color; }
    TColor Color() const { return color_; }
    bool Execute();

private:
    TColor color_ = clBlack;
};

// A modal box with one edit field holding deflt, all of it selected, at most
// 255 typed characters, and the buttons "OK" (default) and "Cancel". OK
// yields the edited text (deflt's own bytes when left as it was); Cancel,
// Esc and the close box yield deflt.
std::string InputBox(std::string_view caption, std::string_view prompt, std::string_view deflt);

}  // namespace orvo::forms
