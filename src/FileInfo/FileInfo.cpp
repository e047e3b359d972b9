/*
 * Lays out a two-page dialog of read-only fields and fills them from Form1 each time it is shown.
 * The constructor reads nothing about the media, so the dialog can be built before a file is
 * opened; the copying waits for OnShow. OK and a close asked from outside share one handler.
 */
#include "FileInfo/FileInfo.h"

#include "Orvo/Orvo.h"
#include "common/Decimal.h"

using namespace orvo::forms;

TForm3* Form3 = nullptr;

namespace {

// Sets no width or height, unlike MakeField, and leaves the size to the label.
Label* MakeLabel(QWidget* parent, int left, int top, const char* caption) {
    auto* l = new Label(parent);
    l->SetLeft(left);
    l->SetTop(top);
    l->SetCaption(caption);
    return l;
}

Edit* MakeField(QWidget* parent, int left, int top, int width) {
    auto* e = new Edit(parent);
    e->SetBounds(left, top, width, 21);
    e->SetReadOnly(true);
    e->SetColor(clLightBlue);
    return e;
}

}  // namespace

TForm3::TForm3() : Form(FormStyle::ToolWindow) {
    SetCaption("Информация о файле");
    SetBounds(192, 108, 361, 206);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});

    Button1 = new Button(this);
    Button1->SetBounds(272, 176, 75, 25);
    Button1->SetCaption("OK");
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
    // Without a close box, a close asked from outside is the dialog's "OK".
    OnCloseRequest = [this](QObject* s) { Button1Click(s); };

    PageControl1 = new PageControl(this);
    PageControl1->SetBounds(8, 8, 345, 161);

    TabSheet1 = new TabSheet(PageControl1);
    TabSheet1->SetCaption("Общие");
    Label1 = MakeLabel(TabSheet1, 8, 8, "Имя файла:");
    Edit1 = MakeField(TabSheet1, 72, 8, 257);

    TabSheet2 = new TabSheet(PageControl1);
    TabSheet2->SetCaption("Изображение");
    Label2 = MakeLabel(TabSheet2, 40, 8, "Ширина:");
    Label3 = MakeLabel(TabSheet2, 40, 32, "Высота:");
    Label4 = MakeLabel(TabSheet2, 8, 56, "Число кадров:");
    Edit2 = MakeField(TabSheet2, 88, 8, 57);
    Edit3 = MakeField(TabSheet2, 88, 32, 57);
    Edit4 = MakeField(TabSheet2, 88, 56, 57);
    // Each call puts its second widget right after its first, so the chain is built from the
    // front: Edit2, Edit3, Edit4.
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit4);

    PageControl1->SetActivePageIndex(0);
    setTabOrder(Button1, PageControl1);
    SetActiveControl(Button1);

    OnShow = [this](QObject* s) { GetInfo(s); };
}

// Takes the values that the main window's open handler stored and does not ask the device itself.
void TForm3::GetInfo(QObject*) {
    Edit1->SetText(Form1->CurrentFileName);
    Edit2->SetText(orvo::IntToStr(Form1->VideoWidth));
    Edit3->SetText(orvo::IntToStr(Form1->VideoHeight));
    Edit4->SetText(orvo::IntToStr(Form1->MediaLength));
}

void TForm3::Button1Click(QObject*) { Close(); }
