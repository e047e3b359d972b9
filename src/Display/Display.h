#pragma once
// The video window: a borderless black window whose panel the media device
// draws into, and the command menu shared by all playback windows.
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menu.h"

class TForm2 : public orvo::forms::Form {
public:
    TForm2();

    orvo::forms::Panel* Panel1;
    orvo::forms::PopupMenu* PopupMenu1;
    orvo::forms::MenuItem *N1, *N2, *N3, *N4, *N5, *N6, *N7, *N8, *N9, *N10, *N11, *N12, *N13,
        *N14, *N15, *N16, *N17, *N18;

    void DisplayClick(QObject* Sender);
    void Panel1Click(QObject* Sender);
    void N1Click(QObject* Sender);
    void N3Click(QObject* Sender);
    void N4Click(QObject* Sender);
    void N5Click(QObject* Sender);
    void N7Click(QObject* Sender);
    void N9Click(QObject* Sender);
    void N10Click(QObject* Sender);
    void N11Click(QObject* Sender);
    void N13Click(QObject* Sender);
    void N14Click(QObject* Sender);
    void N16Click(QObject* Sender);
    void N18Click(QObject* Sender);

private:
    void BuildMenu();
};

extern TForm2* Form2;
