#include "SubScreen/SubScreen.h"

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "Subtitr/Subtitr.h"

using namespace orvo::forms;

TForm6* Form6 = nullptr;

TForm6::TForm6() : Form(FormStyle::Borderless) {
    SetCaption("Form6");
    SetBounds(217, 106, 401, 95);
    SetColor(clBlack);
    SetPopupMenu(Form2->PopupMenu1);
    // In front of the picture it overlaps, also when a window manager puts
    // the screen-sized video window in its full-screen layer.
    SetOwner(Form2);
    SetOnDropFiles([](QObject* s, const std::vector<std::string>& paths) { Form1->FormDropFiles(s, paths); });

    Label1 = new Label(this);
    Label1->SetLeft(0);
    Label1->SetTop(0);
    Label1->SetAlignment(Alignment::Center);
    Label1->SetShowAccelChar(true);
    Label1->SetParentColor();
    Label1->SetFont({MakeFont("MS Sans Serif", 11), clWhite});
    Label1->SetCaption("Label1");

    OnCreate = [this](QObject* s) { FormCreate(s); };
    // No OnCloseRequest: only play, stop and the menu's flip hide this
    // window, so a close asked from outside leaves it where it is.
}

void TForm6::FormCreate(QObject*) {
    Label1->SetFont(Form5->Label1->Font());
    SetColor(Form5->Label1->Color());
    OverControl = false;
}

HitTest TForm6::WMNCHitTest() {
    return IsLeftButtonDown() && !OverControl ? HitTest::Caption : HitTest::Client;
}
