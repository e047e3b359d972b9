#pragma once
// The about box.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TOKBottomDlg : public orvo::forms::Form {
public:
    TOKBottomDlg();

    orvo::forms::Button* OKBtn;

    void OKBtnClick(QObject* Sender);
};

extern TOKBottomDlg* OKBottomDlg;
