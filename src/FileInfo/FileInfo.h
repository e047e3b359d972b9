#pragma once
// The file information dialog: path, picture size and length of the file
// last opened.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm3 : public orvo::forms::Form {
public:
    TForm3();

    orvo::forms::Button* Button1;

    void Button1Click(QObject* Sender);
};

extern TForm3* Form3;
