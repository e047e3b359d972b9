#pragma once
// The file information dialog: path, picture size and length of the file
// last opened, read from the main window on every showing.
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

class TForm3 : public orvo::forms::Form {
public:
    TForm3();

    orvo::forms::Button* Button1;  // "OK"
    orvo::forms::PageControl* PageControl1;
    orvo::forms::TabSheet* TabSheet1;  // "Общие"
    orvo::forms::Label* Label1;
    orvo::forms::Edit* Edit1;          // file name
    orvo::forms::TabSheet* TabSheet2;  // "Изображение"
    orvo::forms::Label* Label2;
    orvo::forms::Label* Label3;
    orvo::forms::Label* Label4;
    orvo::forms::Edit* Edit2;          // width
    orvo::forms::Edit* Edit3;          // height
    orvo::forms::Edit* Edit4;          // number of frames

    void GetInfo(QObject* Sender);
    void Button1Click(QObject* Sender);
};

extern TForm3* Form3;
