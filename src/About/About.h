#pragma once
// The about box: name and version, author, mail address and web site; the
// two addresses open in the desktop's mail program and browser.
#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"

class TOKBottomDlg : public orvo::forms::Form {
public:
    TOKBottomDlg();

    orvo::forms::Bevel* Bevel1;
    orvo::forms::Image* Image1;
    orvo::forms::Label* Label1;  // name and version
    orvo::forms::Label* Label2;  // author
    orvo::forms::Label* Label4;  // mail address
    orvo::forms::Label* Label3;  // "Сайты программы:"
    orvo::forms::Label* Label5;  // web site
    orvo::forms::Button* OKBtn;

    void Label5Click(QObject* Sender);
    void Label4Click(QObject* Sender);
    void OKBtnClick(QObject* Sender);
};

extern TOKBottomDlg* OKBottomDlg;
