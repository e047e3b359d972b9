/*
 * The subtitle settings window, which also holds the loaded cues in four hidden list boxes: raw
 * lines, starts, ends and texts. Cues come from a file or from a track of the film, and source_
 * tells which. Loading a file goes through LeaveTrack, ClearCueStore and StoreCues in that order;
 * a text track adds its cues one by one through TrackCueReported. Timed cues are also kept in
 * timedCues_, so that the lists can be filled again when the unit rate changes. Button1Click puts
 * the chosen look and the cues into use.
 */
#include "Subtitr/Subtitr.h"

#include "Orvo/CueTiming.h"
#include "SubScreen/SubScreen.h"
#include "Orvo/Orvo.h"
#include "Subtitr/CueParser.h"
#include "Subtitr/SubtitleBeside.h"
#include "Subtitr/SubtitleFile.h"
#include "common/Errors.h"
#include "common/TextFile.h"

using namespace orvo::forms;

TForm5* Form5 = nullptr;

namespace {

Button* MakeButton(QWidget* parent, int left, int top, const char* caption) {
    auto* b = new Button(parent);
    b->SetBounds(left, top, 75, 25);
    b->SetCaption(caption);
    return b;
}

// Storage only: it lies right of the client area and is never seen.
ListBox* MakeStore(QWidget* parent, int left, int top) {
    auto* l = new ListBox(parent);
    l->SetBounds(left, top, 33, 33);
    l->SetItemHeight(13);
    return l;
}

}  // namespace

TForm5::TForm5() : Form(FormStyle::ToolWindow) {
    SetCaption("Установка субтитров");
    SetBounds(192, 107, 297, 204);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});

    Button1 = MakeButton(this, 128, 176, "OK");
    // Stays disabled until ClearCueStore first runs, which every load and track choice goes
    // through.
    Button1->SetEnabled(false);
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
    OpenDialog1 = new OpenDialog(this);
    OpenDialog1->SetFilter("Файлы с субтитрами|*.sub;*.srt|Все типы файлов|*.*");
    FontDialog1 = new FontDialog(this);
    Button2 = MakeButton(this, 8, 8, "Из файла");
    Button2->OnClick = [this](QObject* s) { Button2Click(s); };
    Button3 = MakeButton(this, 8, 40, "Шрифт");
    Button3->OnClick = [this](QObject* s) { Button3Click(s); };
    Button4 = MakeButton(this, 208, 176, "Отмена");
    Button4->OnClick = [this](QObject* s) { Button4Click(s); };
    // Without a close box, a close asked from outside leaves without
    // accepting: the dialog's "Отмена" (OK may not be enabled yet).
    OnCloseRequest = [this](QObject* s) { Button4Click(s); };

    GroupBox1 = new GroupBox(this);
    GroupBox1->SetBounds(8, 72, 281, 73);
    GroupBox1->SetCaption("Пример субтитров");
    Label1 = new Label(GroupBox1);
    Label1->SetLeft(16);
    Label1->SetTop(16);
    Label1->SetColor(clBlack);
    Label1->SetFont({MakeFont("MS Sans Serif", 32), clWhite});
    Label1->SetCaption("АБВГД...");

    Button5 = MakeButton(this, 88, 40, "Фон");
    Button5->OnClick = [this](QObject* s) { Button5Click(s); };
    ColorDialog1 = new ColorDialog(this);

    Edit1 = new Edit(this);
    Edit1->SetBounds(88, 8, 201, 21);
    Edit1->SetReadOnly(true);
    Edit1->SetColor(clLightBlue);

    ListBox1 = MakeStore(this, 320, 8);
    ListBox2 = MakeStore(this, 352, 8);
    ListBox3 = MakeStore(this, 320, 40);
    ListBox4 = MakeStore(this, 352, 40);

    CheckBox1 = new CheckBox(this);
    CheckBox1->SetBounds(16, 152, 217, 17);
    CheckBox1->SetCaption("Выбирать положение автоматически");
    CheckBox1->SetChecked(true);

    const QWidget* order[] = {Button1, Button2, Button3, Button4, GroupBox1, Button5, Edit1,
                              ListBox1, ListBox2, ListBox3, ListBox4, CheckBox1};
    // Each pair links a widget to the one after it, so the array's order is the tab order.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));
    SetActiveControl(Button1);

    OnCreate = [this](QObject* s) { FormCreate(s); };
}

// Puts the sample back to 249 by 49; it runs on creation and after each font or colour dialog,
// even a cancelled one.
void TForm5::KeepSampleSize() {
    Label1->SetHeight(49);
    Label1->SetWidth(249);
}

void TForm5::FormCreate(QObject*) { KeepSampleSize(); }

void TForm5::Button2Click(QObject*) {
    if (!OpenDialog1->Execute()) return;
    LoadSubtitleFile(OpenDialog1->FileName());
}

void TForm5::LoadSubtitleFile(const std::string& path) {
    LeaveTrack();
    ClearCueStore(path);
    StoreCues(orvo::ReadFileForLoad(path, 4));
}

void TForm5::LoadDroppedSubtitleFile(const std::string& path) {
    // Read before anything is cleared, so a read that throws leaves the present cues and track as
    // they were. LoadSubtitleFile clears first, and a failed read there leaves the lists empty.
    std::string bytes = orvo::ReadFileForLoad(path, 4);
    LeaveTrack();
    ClearCueStore(path);
    StoreCues(std::move(bytes));
}

void TForm5::FilmOpened(const std::string& filmPath) {
    // Cues found for the previous film go even when this one has none. Cues from a file the user
    // picked have cuesFound_ false and stay unless a file is found here.
    if (cuesFound_) DropFoundCues();
    const std::optional<std::string> found = orvo::FindSubtitleBeside(filmPath);
    if (!found) return;
    std::string bytes;
    try {
        bytes = orvo::ReadFileForLoad(*found, 4);
    } catch (const orvo::Exception&) {
        // An unreadable file counts as none found: no error is shown, and nothing more is cleared.
        return;
    }
    LeaveTrack();
    ClearCueStore(*found);
    StoreCues(std::move(bytes));
    // Must follow ClearCueStore, which resets the flag.
    cuesFound_ = true;
    Button1Click(this);
}

void TForm5::DropFoundCues() {
    ClearCueStore({});
    timedCues_.reset();
    SubtitlesOn = false;
    Form6->Hide();
}

// A file's cues take the track's place.
void TForm5::LeaveTrack() {
    if (source_ == CueSource::File) return;
    // Set before Form1 is told, so a FilmTrackDropped called in answer would return at once and
    // drop nothing.
    source_ = CueSource::File;
    Form1->SubtitleTrackLeft();
}

// The window shows no cue until the first comes, rather than what it last
// showed.
void TForm5::FilmTrackChosen(bool picture) {
    ClearCueStore({});
    source_ = picture ? CueSource::PictureTrack : CueSource::TextTrack;
    // Starts an empty set, discarding earlier timed cues; TrackCueReported ignores reports while
    // there is none.
    timedCues_.emplace();
    ShowCueText({});
    if (picture) Form6->Hide();
    // Acts as a press of OK. source_ is already set by now, as DrawPictureTrack tests it to turn
    // on the player's own drawing.
    Button1Click(this);
}

void TForm5::FilmTrackDropped() {
    // Cues that came from a file are not the track's, so they stay.
    if (source_ == CueSource::File) return;
    source_ = CueSource::File;
    DropFoundCues();
}

// The cue index follows as after a seek, so a cue of the past (reported
// again after a seek back) and the one due now are found alike.
void TForm5::TrackCueReported(std::int64_t startMs, std::int64_t endMs, std::string_view text) {
    if (source_ != CueSource::TextTrack || !timedCues_) return;
    // When the cue is not added, the lists and the index need no update.
    if (!orvo::AddReportedCue(*timedCues_, startMs, endMs, text)) return;
    StoreTimedCues();
    // Must come after the lists are refilled, as the index counts into them. With no cue to resume
    // at, the index is set to the count, one past the last.
    CueIndex = ResyncCueIndex(Form1->MediaPlayer1->Position()).value_or(ListBox2->Count());
    Form1->Timer1->Wake();
}

void TForm5::DrawPictureTrack() {
    if (source_ == CueSource::PictureTrack) Form1->MediaPlayer1->SetSubtitleDrawn(SubtitlesOn);
}

// Empties the lists but leaves timedCues_ alone; each caller then replaces or resets it, directly
// or through StoreCues.
void TForm5::ClearCueStore(const std::string& path) {
    cuesFound_ = false;
    ListBox1->Clear();
    ListBox2->Clear();
    ListBox3->Clear();
    ListBox4->Clear();
    Button1->SetEnabled(true);
    Edit1->SetText(path);
    ResetCueErrorReport();
}

void TForm5::StoreCues(std::string bytes) {
    orvo::SubtitleLoad load = orvo::LoadSubtitleBytes(orvo::SharedBytes::Adopt(std::move(bytes)));
    // A frame-numbered or unknown file has no Timed, so this also clears the timed cues of the
    // load before, and later rate changes leave its lists alone.
    timedCues_ = std::move(load.Timed);
    if (timedCues_) orvo::FillTimedStores(load.Stores, *timedCues_, cueRate_);
    ListBox1->Assign(std::move(load.Stores.Lines));
    ListBox2->Assign(std::move(load.Stores.Starts));
    ListBox3->Assign(std::move(load.Stores.Ends));
    ListBox4->Assign(std::move(load.Stores.Texts));
}

void TForm5::CueUnitsChanged(double unitsPerSecond) {
    const orvo::UnitRate rate = orvo::RateOfUnits(unitsPerSecond);
    // An equal rate would give the same lists, so the refill is skipped.
    if (rate.Num == cueRate_.Num && rate.Den == cueRate_.Den) return;
    // Kept even when no timed cues are loaded, since the next StoreCues fills its lists at this
    // rate.
    cueRate_ = rate;
    if (timedCues_) StoreTimedCues();
}

// Needs timedCues_ to hold a value, which both callers check. ListBox1 is not touched: the raw
// lines do not depend on the rate.
void TForm5::StoreTimedCues() {
    orvo::CueStores stores;
    orvo::FillTimedStores(stores, *timedCues_, cueRate_);
    ListBox2->Assign(std::move(stores.Starts));
    ListBox3->Assign(std::move(stores.Ends));
    ListBox4->Assign(std::move(stores.Texts));
}

// The delay is held in milliseconds and converted on each call, so it follows a change of
// cueRate_.
int TForm5::CueDelayUnits() const { return int(orvo::UnitsNearest(CueDelayMs, cueRate_)); }

// The choice goes to the sample only; Form6 takes it over in Button1Click.
void TForm5::Button3Click(QObject*) {
    FontDialog1->SetFont(Label1->Font());
    if (FontDialog1->Execute()) Label1->SetFont(FontDialog1->Font());
    KeepSampleSize();
}

void TForm5::Button5Click(QObject*) {
    ColorDialog1->SetColor(Label1->Color());
    if (ColorDialog1->Execute()) Label1->SetColor(ColorDialog1->Color());
    KeepSampleSize();
}

void TForm5::Button1Click(QObject*) {
    // Set first, because DrawPictureTrack below passes this value to the player. FilmOpened and
    // FilmTrackChosen call this method too, so a found file or a chosen track turns subtitles on
    // with the sample's font and colour.
    SubtitlesOn = true;
    Close();
    Form6->SetCueFont(Label1->Font());
    Form6->SetColor(Label1->Color());
    DrawPictureTrack();
    Form1->ShowSubtitlesWhilePlaying();
}

// Turns subtitles off but keeps the loaded cues, so a later OK brings them back without a new
// load.
void TForm5::Button4Click(QObject*) {
    SubtitlesOn = false;
    Close();
    DrawPictureTrack();
}
