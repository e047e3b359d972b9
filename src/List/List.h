#pragma once
// The playlist window: media paths added, cleared, saved, loaded and opened.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm4 : public orvo::forms::Form {
public:
    TForm4();

    orvo::forms::Button* Button1;

    void Button1Click(QObject* Sender);
};

extern TForm4* Form4;
