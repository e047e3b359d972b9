#include "SubScreen/SubScreen.h"

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "Subtitr/CueLook.h"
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
    SetCueFont(Form5->Label1->Font());
    SetColor(Form5->Label1->Color());
    OverControl = false;
}

HitTest TForm6::WMNCHitTest() {
    return IsLeftButtonDown() && !OverControl ? HitTest::Caption : HitTest::Client;
}

void TForm6::SetCueFont(const TextFont& font) {
    cueFont_ = font;
    italic_ = bold_ = false;
    Label1->SetFont(font);
}

void TForm6::ApplyLook(bool italic, bool bold) {
    if (italic == italic_ && bold == bold_) return;
    italic_ = italic;
    bold_ = bold;
    TextFont font = cueFont_;
    if (italic) font.Font.setItalic(true);
    if (bold) font.Font.setBold(true);
    Label1->SetFont(font);
}

void TForm6::ShowCue(std::string_view text) {
    orvo::CueLook look = orvo::ReadCueLook(text);
    ApplyLook(look.Italic, look.Bold);
    Label1->SetCaption(look.Text);
}
