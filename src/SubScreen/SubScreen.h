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

    // The subtitles' font as the user chose it; a cue all in italic or bold
    // is shown in it made italic or bold.
    void SetCueFont(const orvo::forms::TextFont& font);
    // A cue's text as the store holds it: its control codes taken off.
    void ShowCue(std::string_view text);

private:
    void ApplyLook(bool italic, bool bold);
    orvo::forms::TextFont cueFont_;
    bool italic_ = false, bold_ = false;
    orvo::forms::HitTest WMNCHitTest() override;
};

extern TForm6* Form6;
