#include "Subtitr/Subtitr.h"

using namespace orvo::forms;

TForm5* Form5 = nullptr;

TForm5::TForm5() : Form(FormStyle::ToolWindow) {
    SetCaption("Установка субтитров");
    SetBounds(192, 107, 297, 204);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});

    GroupBox1 = new GroupBox(this);
    GroupBox1->SetBounds(8, 72, 281, 73);
    GroupBox1->SetCaption("Пример субтитров");
    Label1 = new Label(GroupBox1);
    Label1->SetLeft(16);
    Label1->SetTop(16);
    Label1->SetColor(clBlack);
    Label1->SetFont({MakeFont("MS Sans Serif", 32), clWhite});
    Label1->SetCaption("АБВГД...");

    // Storage only: they lie right of the client area and are never seen.
    ListBox1 = new ListBox(this);
    ListBox1->SetBounds(320, 8, 33, 33);
    ListBox2 = new ListBox(this);
    ListBox2->SetBounds(352, 8, 33, 33);
    ListBox3 = new ListBox(this);
    ListBox3->SetBounds(320, 40, 33, 33);
    ListBox4 = new ListBox(this);
    ListBox4->SetBounds(352, 40, 33, 33);

    CheckBox1 = new CheckBox(this);
    CheckBox1->SetBounds(16, 152, 217, 17);
    CheckBox1->SetCaption("Выбирать положение автоматически");
    CheckBox1->SetChecked(true);

    Button1 = new Button(this);
    Button1->SetBounds(128, 176, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetEnabled(false);
    Button4 = new Button(this);
    Button4->SetBounds(208, 176, 75, 25);
    Button4->SetCaption("Отмена");
    Button4->OnClick = [this](QObject* s) { Button4Click(s); };

    OnCreate = [this](QObject* s) { FormCreate(s); };
}

void TForm5::FormCreate(QObject*) {
    Label1->SetHeight(49);
    Label1->SetWidth(249);
}

void TForm5::Button4Click(QObject*) {
    SubtitlesOn = false;
    Close();
}
