#pragma once
// The subtitle settings dialog. It owns the cue store (three hidden lists:
// start, end and text of each cue), the subtitle switch and, in its sample
// label, the subtitle look.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm5 : public orvo::forms::Form {
public:
    TForm5();

    orvo::forms::GroupBox* GroupBox1;
    orvo::forms::Label* Label1;   // the sample: font and background of the subtitles
    orvo::forms::ListBox* ListBox1;   // raw lines of the last file read
    orvo::forms::ListBox* ListBox2;   // cue starts
    orvo::forms::ListBox* ListBox3;   // cue ends
    orvo::forms::ListBox* ListBox4;   // cue texts
    orvo::forms::CheckBox* CheckBox1; // automatic placement of the subtitle window
    orvo::forms::Button* Button1;     // "OK"
    orvo::forms::Button* Button4;     // "Отмена"

    bool SubtitlesOn = false;

    void FormCreate(QObject* Sender);
    void Button4Click(QObject* Sender);
};

extern TForm5* Form5;
