#include "About/About.h"

using namespace orvo::forms;

TOKBottomDlg* OKBottomDlg = nullptr;

TOKBottomDlg::TOKBottomDlg() : Form(FormStyle::ToolWindow) {
    SetCaption("О программе");
    SetWidth(249);
    SetHeight(190);
    SetPosition(FormPosition::ScreenCenter);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});

    OKBtn = new Button(this);
    OKBtn->SetBounds(159, 164, 75, 25);
    OKBtn->SetCaption("OK");
    OKBtn->SetDefault(true);
    OKBtn->OnClick = [this](QObject* s) { OKBtnClick(s); };
    SetActiveControl(OKBtn);
}

void TOKBottomDlg::OKBtnClick(QObject*) { Close(); }
