#include "List/List.h"

using namespace orvo::forms;

TForm4* Form4 = nullptr;

TForm4::TForm4() : Form(FormStyle::ToolWindow) {
    SetCaption("Список воспроизведения");
    SetBounds(198, 106, 297, 228);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});

    Button1 = new Button(this);
    Button1->SetBounds(216, 200, 65, 25);
    Button1->SetCaption("OK");
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
}

void TForm4::Button1Click(QObject*) { Close(); }
