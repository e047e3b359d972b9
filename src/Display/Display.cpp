#include "Display/Display.h"

#include "About/About.h"
#include "FileInfo/FileInfo.h"
#include "List/List.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "common/Geometry.h"
#include "platform/forms/Pictures.h"

#include <algorithm>

using namespace orvo::forms;

TForm2* Form2 = nullptr;

TForm2::TForm2() : Form(FormStyle::Borderless) {
    SetCaption("Просмотр");
    SetBounds(364, 107, 266, 187);
    SetColor(clBlack);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});
    OnClick = [this](QObject* s) { DisplayClick(s); };
    OnMonitorsChanged = [this](QObject* s) { FormMonitorsChanged(s); };
    // No OnCloseRequest: once shown the video window stays for the run, so
    // a close asked from outside leaves it where it is.
    SetOnDropFiles([](QObject* s, const std::vector<std::string>& paths) { Form1->FormDropFiles(s, paths); });

    Panel1 = new Panel(this);
    Panel1->SetBounds(0, 0, 225, 121);
    Panel1->SetColor(clBlack);
    Panel1->SetCaption("");
    Panel1->SetFont({MakeFont("MS Sans Serif", 11), clWhite});
    Panel1->OnClick = [this](QObject* s) { Panel1Click(s); };

    PopupMenu1 = new PopupMenu(this);
    BuildMenu();
    SetPopupMenu(PopupMenu1);
    Panel1->SetPopupMenu(PopupMenu1);

    // The main window's layout names this window's menu and panel; they are
    // bound now that they exist.
    Form1->SetPopupMenu(PopupMenu1);
    Form1->MediaPlayer1->SetDisplay(Panel1);
}

void TForm2::BuildMenu() {
    const auto item = [](auto* owner, const char* caption, const QKeySequence& keys, bool enabled,
                         NotifyEvent click) {
        auto* it = new MenuItem(owner);
        it->SetCaption(caption);
        if (!keys.isEmpty()) it->SetShortCut(keys);
        it->SetEnabled(enabled);
        it->OnClick = std::move(click);
        return it;
    };
    const auto on = [this](void (TForm2::*handler)(QObject*)) {
        return [this, handler](QObject* s) { (this->*handler)(s); };
    };
    PopupMenu* m = PopupMenu1;
    namespace pic = orvo::pictures;
    const qreal ratio = devicePixelRatioF();
    N11 = item(m, "Открыть", QKeySequence("Ctrl+O"), true, on(&TForm2::N11Click));
    N11->SetBitmap(pic::MenuOpen(ratio));
    N12 = item(m, "-", {}, true, nullptr);
    N1 = item(m, "Основная форма", QKeySequence("Ctrl+M"), true, on(&TForm2::N1Click));
    N1->SetBitmap(pic::MenuMainWindow(ratio));
    N14 = item(m, "Список воспоизведения", {}, true, on(&TForm2::N14Click));
    N15 = item(m, "Субтитры", {}, false, nullptr);
    N16 = item(N15, "Установка", {}, true, on(&TForm2::N16Click));
    N17 = item(N15, "-", {}, true, nullptr);
    N18 = item(N15, "Спрятать/Показать", {}, true, on(&TForm2::N18Click));
    N19 = item(m, "Звук", {}, false, nullptr);
    N2 = item(m, "-", {}, true, nullptr);
    N3 = item(m, "Старт", QKeySequence("Ctrl+S"), false, on(&TForm2::N3Click));
    N3->SetBitmap(pic::MenuStart(ratio));
    N4 = item(m, "Пауза", QKeySequence("Ctrl+P"), false, on(&TForm2::N4Click));
    N4->SetBitmap(pic::MenuPause(ratio));
    N5 = item(m, "Стоп", QKeySequence("Ctrl+R"), false, on(&TForm2::N5Click));
    N5->SetBitmap(pic::MenuStop(ratio));
    N6 = item(m, "-", {}, true, nullptr);
    N7 = item(m, "Во весь экран", QKeySequence("F11"), false, on(&TForm2::N7Click));
    N7->SetBitmap(pic::MenuFullScreen(ratio));
    N8 = item(m, "-", {}, true, nullptr);
    N13 = item(m, "О файле", {}, true, on(&TForm2::N13Click));
    N9 = item(m, "О программе", {}, true, on(&TForm2::N9Click));
    N10 = item(m, "Выход", {}, true, on(&TForm2::N10Click));
}

// Receives the clicks that miss the panel, such as those on the black area around a fitted
// picture, and toggles pause as the panel does.
void TForm2::DisplayClick(QObject*) { Form1->SpeedButton3Click(this); }

void TForm2::Panel1Click(QObject*) {
    Form1->SpeedButton3Click(Panel1);
    if (Form6->Visible()) Form6->SetFocus();
}

void TForm2::N1Click(QObject*) { Form1->SetFocus(); }
void TForm2::N3Click(QObject* Sender) { Form1->SpeedButton2Click(Sender); }
void TForm2::N4Click(QObject* Sender) { Form1->SpeedButton3Click(Sender); }
void TForm2::N5Click(QObject* Sender) { Form1->SpeedButton4Click(Sender); }
void TForm2::N9Click(QObject*) { OKBottomDlg->ShowModal(); }
void TForm2::N10Click(QObject*) { Form1->Close(); }
void TForm2::N11Click(QObject* Sender) { Form1->SpeedButton1Click(Sender); }
void TForm2::N13Click(QObject*) { Form3->ShowModal(); }
void TForm2::N14Click(QObject*) { Form4->ShowModal(); }
void TForm2::N16Click(QObject*) { Form5->ShowModal(); }

// A picture track has no window: the engine's drawing of it is what flips.
void TForm2::N18Click(QObject*) {
    Form5->SubtitlesOn = !Form5->SubtitlesOn;
    if (Form5->ShowsWindow()) Form6->SetVisible(!Form6->Visible());
    Form5->DrawPictureTrack();
}

// The items of the last list are called through the handler kept here, so
// that a list shown again with other handlers needs no new items.
void TForm2::ListSubtitleTracks(const std::vector<std::string>& captions, TrackChosen chosen) {
    subtitleChosen_ = std::move(chosen);
    if (captions == subtitleCaptions_) return;
    subtitleCaptions_ = captions;
    N15->DeleteItemsFrom(3);
    if (captions.empty()) return;
    (new MenuItem(N15))->SetCaption("-");
    AddTrackItems(N15, captions, true, &subtitleChosen_);
}

void TForm2::ListSoundTracks(const std::vector<std::string>& captions, TrackChosen chosen) {
    soundChosen_ = std::move(chosen);
    N19->SetEnabled(captions.size() >= 2);
    if (captions == soundCaptions_) return;
    soundCaptions_ = captions;
    N19->DeleteItemsFrom(0);
    AddTrackItems(N19, captions, false, &soundChosen_);
}

// One unchecked item a track, after "Нет" (place -1) where there is one.
void TForm2::AddTrackItems(MenuItem* menu, const std::vector<std::string>& captions, bool withNone,
                           const TrackChosen* chosen) {
    for (int place = withNone ? -1 : 0; place < int(captions.size()); ++place) {
        auto* it = new MenuItem(menu);
        it->SetCaption(place < 0 ? std::string("Нет") : captions[std::size_t(place)]);
        it->SetChecked(false);
        it->OnClick = [chosen, place](QObject* s) { if (*chosen) (*chosen)(s, place); };
    }
}

// Subtitle items start after N18 and the separator, "Нет" first.
void TForm2::CheckSubtitleTrack(int place) {
    if (!subtitleCaptions_.empty()) CheckOne(N15, 4, place + 1);
}

void TForm2::CheckSoundTrack(int place) { CheckOne(N19, 0, place); }

void TForm2::CheckOne(MenuItem* menu, int from, int place) {
    for (int i = from; i < menu->Count(); ++i) menu->Items(i)->SetChecked(i - from == place);
}

// The full-screen layout covers the monitor that holds most of the window,
// in front of the control window that play keeps in front of the picture.
void TForm2::N7Click(QObject*) {
    if (Form1->FullScreen) {
        LeaveFullScreen();
        return;
    }
    EnterFullScreen(Monitor());
    BringToFront();
    if (Form6->Visible()) Form6->BringToFront();
}

// Moved and sized at once, here and in leaving (Form::SetBounds says why).
void TForm2::EnterFullScreen(const QRect& monitor) {
    SetBounds(monitor.left(), monitor.top(), monitor.width(), monitor.height());
    fullScreenOn_ = monitor;
    const int sh = Height(), sw = Width();
    Form1->FullScreen = true;
    // Media without a picture has nothing to fit.
    if (Form1->VideoWidth <= 0 || Form1->VideoHeight <= 0) return;
    const orvo::PanelFit fit = orvo::FitFullScreen(sw, sh, Form1->VideoWidth, Form1->VideoHeight);
    Form1->MediaPlayer1->SetDisplayRect({0, 0, fit.Width, fit.Height});
    Panel1->SetTop(fit.Top);
    Panel1->SetLeft(fit.Left);
    Panel1->SetHeight(fit.Height);
    Panel1->SetWidth(fit.Width);
}

// Back at the screen's top-left corner, where play puts the window.
void TForm2::LeaveFullScreen() {
    SetBounds(ScreenLeft(), ScreenTop(), Form1->VideoWidth, Form1->VideoHeight);
    Form1->FullScreen = false;
    Panel1->SetTop(0);
    Panel1->SetLeft(0);
    Form1->MediaPlayer1->SetDisplayRect({0, 0, Form1->VideoWidth, Form1->VideoHeight});
}

// A full-screen layout whose monitor went is laid out again on the primary.
void TForm2::FormMonitorsChanged(QObject*) {
    if (!Form1->FullScreen || fullScreenOn_.isEmpty() || size() != fullScreenOn_.size()) return;
    const std::vector<QRect> monitors = Monitors();
    if (std::find(monitors.begin(), monitors.end(), fullScreenOn_) != monitors.end()) return;
    EnterFullScreen(QRect(ScreenLeft(), ScreenTop(), ScreenWidth(), ScreenHeight()));
}
