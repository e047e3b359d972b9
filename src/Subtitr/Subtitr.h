#pragma once
// The subtitle settings dialog. It owns the cue store (hidden lists: the raw
// lines of the last file read, and start, end and text of each cue), the
// subtitle switch and, in its sample label, the subtitle look.
#include "platform/forms/Controls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"

class TForm5 : public orvo::forms::Form {
public:
    TForm5();

    orvo::forms::Button* Button1;     // "OK"
    orvo::forms::OpenDialog* OpenDialog1;
    orvo::forms::FontDialog* FontDialog1;
    orvo::forms::Button* Button2;     // "Из файла"
    orvo::forms::Button* Button3;     // "Шрифт"
    orvo::forms::Button* Button4;     // "Отмена"
    orvo::forms::GroupBox* GroupBox1;
    orvo::forms::Label* Label1;       // the sample: font and background of the subtitles
    orvo::forms::Button* Button5;     // "Фон"
    orvo::forms::ColorDialog* ColorDialog1;
    orvo::forms::Edit* Edit1;         // the subtitle file's path
    orvo::forms::ListBox* ListBox1;   // raw lines of the last file read
    orvo::forms::ListBox* ListBox2;   // cue starts
    orvo::forms::ListBox* ListBox3;   // cue ends
    orvo::forms::ListBox* ListBox4;   // cue texts
    orvo::forms::CheckBox* CheckBox1; // automatic placement of the subtitle window

    bool SubtitlesOn = false;

    void FormCreate(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);

    // What "Из файла" does once its dialog has given a path.
    void LoadSubtitleFile(const std::string& path);

private:
    void KeepSampleSize();
};

extern TForm5* Form5;
