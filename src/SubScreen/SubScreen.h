#pragma once
// The subtitle window: a borderless window whose one label shows the current
// cue; a left press anywhere on it drags it.
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

class TForm6 : public orvo::forms::Form {
public:
    TForm6();

    orvo::forms::Label* Label1;   // the current cue's text, centred; the window takes its size
    bool OverControl = false;   // never set: the whole window drags

    void FormCreate(QObject* Sender);
    orvo::forms::HitTest WMNCHitTest() override;
};

extern TForm6* Form6;
