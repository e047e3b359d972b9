#include "List/List.h"

#include <string>

#include "Orvo/Orvo.h"
#include "common/LineStore.h"

using namespace orvo::forms;

TForm4* Form4 = nullptr;

namespace {

Button* MakeButton(QWidget* parent, int left, int top, const char* caption) {
    auto* b = new Button(parent);
    b->SetBounds(left, top, 65, 25);
    b->SetCaption(caption);
    return b;
}

constexpr const char* kListFilter = "Списки воспроизведения(*.LST)|*.lst";

}  // namespace

TForm4::TForm4() : Form(FormStyle::ToolWindow) {
    SetCaption("Список воспроизведения");
    SetBounds(198, 106, 297, 228);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});

    ListBox1 = new ListBox(this);
    ListBox1->SetBounds(8, 8, 281, 153);
    ListBox1->SetItemHeight(13);
    ListBox1->SetColor(clLightBlue);
    ListBox1->OnDblClick = [this](QObject* s) { ListBox1DblClick(s); };

    Button2 = MakeButton(this, 8, 168, "Загрузить");
    Button2->OnClick = [this](QObject* s) { Button2Click(s); };
    Button3 = MakeButton(this, 80, 168, "Сохранить");
    Button3->OnClick = [this](QObject* s) { Button3Click(s); };
    Button4 = MakeButton(this, 152, 168, "Добавить");
    Button4->OnClick = [this](QObject* s) { Button4Click(s); };
    Button5 = MakeButton(this, 224, 168, "Очистить");
    Button5->OnClick = [this](QObject* s) { Button5Click(s); };
    Button1 = MakeButton(this, 216, 200, "OK");
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
    // Without a close box, a close asked from outside is the window's "OK".
    OnCloseRequest = [this](QObject* s) { Button1Click(s); };

    OpenDialog1 = new OpenDialog(this);
    OpenDialog1->SetFilter(kListFilter);
    OpenDialog1->OnCanClose = [this](QObject* s, bool& canClose) { OpenDialog1CanClose(s, canClose); };
    SaveDialog1 = new SaveDialog(this);
    SaveDialog1->SetFilter(kListFilter);
    SaveDialog1->OnCanClose = [this](QObject* s, bool& canClose) { SaveDialog1CanClose(s, canClose); };

    const QWidget* order[] = {Button1, ListBox1, Button2, Button3, Button4, Button5};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
    SetActiveControl(Button1);
}

void TForm4::Button1Click(QObject*) { Close(); }

void TForm4::Button2Click(QObject*) { OpenDialog1->Execute(); }

void TForm4::OpenDialog1CanClose(QObject*, bool&) { LoadListFile(OpenDialog1->FileName()); }

void TForm4::LoadListFile(const std::string& path) {
    // Read before anything is removed: a file that cannot be opened leaves
    // the list as it was. The entries stay views into the file's bytes.
    orvo::LineStore lines = orvo::ReadLineStoreFile(path);
    ListBox1->Clear();
    ListBox1->BeginUpdate();
    ListBox1->Assign(std::move(lines));
    ListBox1->EndUpdate();
}

void TForm4::Button3Click(QObject*) { SaveDialog1->Execute(); }

void TForm4::SaveDialog1CanClose(QObject*, bool&) {
    // Written beside the file and renamed over it once complete, so a failed
    // save leaves the former list file whole.
    orvo::WriteLineListFile(SaveDialog1->FileName(), ListBox1->Store());
}

void TForm4::Button4Click(QObject*) {
    // Cancel yields the initial text, so every use adds exactly one entry.
    ListBox1->Add(InputBox("Добавление файла", "Полое имя файла", Form1->CurrentFileName));
}

void TForm4::Button5Click(QObject*) { ListBox1->Clear(); }

void TForm4::ListBox1DblClick(QObject*) {
    for (int i = 0; i < ListBox1->Count(); ++i) {
        if (!ListBox1->Selected(i)) continue;
        const std::string entry(ListBox1->Items(i));
        Form1->OpenDialog1->SetFileName(entry);
        // Inside the modal run this only ends it once the handler returns:
        // the window is still up while the file opens.
        Close();
        bool canClose = true;
        Form1->OpenDialog1CanClose(ListBox1, canClose);
    }
}
