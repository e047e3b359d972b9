#include "FileInfo/FileInfo.h"

using namespace orvo::forms;

TForm3* Form3 = nullptr;

TForm3::TForm3() : Form(FormStyle::ToolWindow) {
    SetCaption("Информация о файле");
    SetBounds(192, 108, 361, 206);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});

    Button1 = new Button(this);
    Button1->SetBounds(272, 176, 75, 25);
    Button1->SetCaption("OK");
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
}

void TForm3::Button1Click(QObject*) { Close(); }
