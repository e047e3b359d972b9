#pragma once
// The about box: name and version, author, mail address and web site; the
// two addresses open in the desktop's mail program and browser.
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

class TOKBottomDlg : public orvo::forms::Form {
public:
    TOKBottomDlg();

    orvo::forms::Bevel* Bevel1;  // lowered frame around the texts
    orvo::forms::Image* Image1;  // the program's icon
    orvo::forms::Label* Label1;  // name and version, "Orvo Player 0.9.0.0"
    orvo::forms::Label* Label2;  // "Автор: " and the author's name
    orvo::forms::Label* Label4;  // mail address; a click opens a new mail to it
    orvo::forms::Label* Label3;  // "Сайты программы:", heading of the web site
    orvo::forms::Label* Label5;  // web site's host name; a click opens it in the browser
    orvo::forms::Button* OKBtn;

    void Label5Click(QObject* Sender);
    void Label4Click(QObject* Sender);
    void OKBtnClick(QObject* Sender);
};

extern TOKBottomDlg* OKBottomDlg;
