#pragma once
// The playlist window: media paths added, cleared, saved to and loaded from
// a list file, and opened in the main window by double-click.
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"

class TForm4 : public orvo::forms::Form {
public:
    TForm4();

    orvo::forms::ListBox* ListBox1;  // the entries, media paths; a double-click opens one
    orvo::forms::Button* Button1;    // "OK": closes the window, the list kept
    orvo::forms::Button* Button2;    // "Загрузить": loads a list file in place of the list
    orvo::forms::Button* Button3;    // "Сохранить": writes the list to a list file
    orvo::forms::Button* Button4;    // "Добавить": appends a path typed in an input box
    orvo::forms::Button* Button5;    // "Очистить": empties the list
    orvo::forms::OpenDialog* OpenDialog1;  // picks the list file to load
    orvo::forms::SaveDialog* SaveDialog1;  // picks the list file to write

    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void OpenDialog1CanClose(QObject* Sender, bool& CanClose);
    void Button3Click(QObject* Sender);
    void SaveDialog1CanClose(QObject* Sender, bool& CanClose);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void ListBox1DblClick(QObject* Sender);

    // What the open dialog's accept check does with the accepted name.
    void LoadListFile(const std::string& path);
};

extern TForm4* Form4;
