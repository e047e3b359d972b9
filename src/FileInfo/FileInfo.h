#pragma once
// The file information dialog: path, picture size and length of the file
// last opened, read from the main window on every showing.
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

class TForm3 : public orvo::forms::Form {
public:
    TForm3();

    orvo::forms::Button* Button1;  // "OK": closes the dialog
    orvo::forms::PageControl* PageControl1;  // the two pages, tabs drawn as buttons
    orvo::forms::TabSheet* TabSheet1;  // "Общие": the file name
    orvo::forms::Label* Label1;        // "Имя файла:"
    orvo::forms::Edit* Edit1;          // full path of the file last opened
    orvo::forms::TabSheet* TabSheet2;  // "Изображение": picture size and length
    orvo::forms::Label* Label2;        // "Ширина:"
    orvo::forms::Label* Label3;        // "Высота:"
    orvo::forms::Label* Label4;        // "Число кадров:"
    // Read-only fields, filled on every showing.
    orvo::forms::Edit* Edit2;          // picture width
    orvo::forms::Edit* Edit3;          // picture height
    orvo::forms::Edit* Edit4;          // media length, as a number of frames

    void GetInfo(QObject* Sender);
    void Button1Click(QObject* Sender);
};

extern TForm3* Form3;
