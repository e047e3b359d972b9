#pragma once
// Subtitle files written to a temporary folder, and the subtitle dialog's
// load driven through its real open dialog.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "Subtitr/Subtitr.h"
#include "support/GuiTest.h"

namespace orvo::test {

inline const QTemporaryDir& SubtitleFolder() {
    static QTemporaryDir dir;
    return dir;
}

inline std::string WriteSubtitleFile(const std::string& name, const std::string& bytes) {
    const std::string path = SubtitleFolder().filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// "Из файла" with the name typed into its dialog and accepted; an empty
// name cancels the dialog instead.
inline void LoadSubtitles(const std::string& path) {
    auto done = OnModal<QFileDialog>([path](QFileDialog* dialog) {
        if (path.empty()) {
            dialog->reject();
            return;
        }
        auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        if (list) list->clearSelection();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
    });
    Form5->Button2->Click();
    EXPECT_TRUE(*done);
}

inline std::vector<std::string> Store(forms::ListBox* list) { return list->Strings(); }

}  // namespace orvo::test
