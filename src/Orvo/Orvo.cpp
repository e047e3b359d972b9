#include "Orvo/Orvo.h"

#include "platform/forms/Accessible.h"
#include "platform/forms/Dispatch.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>

#include "Display/Display.h"
#include "Orvo/CueTiming.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/SubtitleBeside.h"
#include "Subtitr/Subtitr.h"
#include "common/Decimal.h"
#include "common/Cp1251.h"
#include "common/Geometry.h"
#include "platform/forms/Pictures.h"

using namespace orvo::forms;

TForm1* Form1 = nullptr;
// The cue CueStep looks at next. Play sets it to 0, a seek sets it to the cue found for the new
// position, and CueStep moves it forward.
int CueIndex = 0;
// Read once, when the constructor creates the device, so options have to be set before the window
// is built.
orvo::MediaDevice::Options TForm1::DeviceOptions;

namespace {

Shape* MakeShape(QWidget* parent, ShapeType type, int left, int top, int width, int height, TColor brush,
                 TColor pen, int penWidth) {
    auto* s = new Shape(parent);
    s->SetBounds(left, top, width, height);
    s->SetShape(type);
    s->SetBrushColor(brush);
    s->SetPenColor(pen);
    s->SetPenWidth(penWidth);
    return s;
}

Shape* Frame(QWidget* parent, ShapeType type, int left, int top, int width, int height) {
    return MakeShape(parent, type, left, top, width, height, clLightBlue, clLineBlue, 2);
}

Image* MakeImage(QWidget* parent, int left, int top, int width, int height, bool visible) {
    auto* i = new Image(parent);
    i->SetBounds(left, top, width, height);
    i->SetVisible(visible);
    return i;
}

// The buttons are created hidden; pictures and menu items call their handlers instead. Their
// enabled flags still matter: SpeedButton3Click reads SpeedButton4's to tell playing from paused.
SpeedButton* MakeHiddenButton(QWidget* parent, int left, int top, int width, int height) {
    auto* b = new SpeedButton(parent);
    b->SetBounds(left, top, width, height);
    b->SetVisible(false);
    b->SetEnabled(false);
    return b;
}

// Tells the listener once the handler is done, however it ends.
class PlayingChange {
public:
    explicit PlayingChange(const TForm1* form) : form_(form) {}
    // Handlers declare this object as their first local, so it is destroyed last, on an early
    // return or an exception too. A call means the state may have changed, not that it has, and a
    // tick that stops playback makes two calls. The listener must not throw, because an exception
    // leaving a destructor ends the program.
    ~PlayingChange() {
        if (form_->OnPlayingChange) form_->OnPlayingChange();
    }

private:
    const TForm1* form_;
};

// Rests the tick once the handler is done, unless it raised.
class TickRest {
public:
    explicit TickRest(TForm1* form) : form_(form) {}
    ~TickRest() {
        if (std::uncaught_exceptions() == exceptions_) form_->RestTickIfStill();
    }

private:
    TForm1* form_;
    const int exceptions_ = std::uncaught_exceptions();
};

}  // namespace

TForm1::TForm1() : Form(FormStyle::Borderless) {
    SetCaption("Orvo Player 0.9");
    SetBounds(184, 112, 423, 194);
    SetColor(clLightBlue);
    SetFont({MakeFont("MS Sans Serif", 11), clBlack});
    LayOut();

    MediaPlayer1 = new orvo::MediaDevice(DeviceOptions, this);
    NameControls();
    OpenDialog1 = new OpenDialog(this);
    OpenDialog1->SetFilter("Файлы видео|*.avi;*.mpg");
    OpenDialog1->OnCanClose = [this](QObject* s, bool& canClose) { OpenDialog1CanClose(s, canClose); };
    Timer1 = new Timer(this);
    Timer1->SetInterval(100);
    Timer1->SetEnabled(false);
    Timer1->OnTimer = [this](QObject* s) { Timer1Timer(s); };
    // The engine's own changes (the end reached, the length known) are for
    // the tick to show.
    connect(MediaPlayer1, &orvo::MediaDevice::EngineChanged, this, [this] { Timer1->Wake(); });
    connect(MediaPlayer1, &orvo::MediaDevice::TracksChanged, this, [this] { FilmTracksChanged(); });
    connect(MediaPlayer1, &orvo::MediaDevice::TrackCueReported, this,
            [](const orvo::MediaDevice::TrackCue& cue) { Form5->TrackCueReported(cue.StartMs, cue.EndMs, cue.Text); });

    OnCreate = [this](QObject* s) { FormCreate(s); };
    // A close asked from outside ends the program, as the close picture does.
    OnCloseRequest = [this](QObject* s) { Image1Click(s); };
    SetOnDropFiles([this](QObject* s, const std::vector<std::string>& paths) { FormDropFiles(s, paths); });
}

// Creation order matters, since Qt stacks a later sibling above an earlier one: the thumb Shape2
// has to come after its track Shape1, and the signs after the frames they lie on.
void TForm1::LayOut() {
    // Moves over something clickable set OverControl and moves over passive artwork clear it;
    // WMNCHitTest reads the flag to decide whether a press drags the window.
    const auto imageMove = [this](QObject* s, ShiftState sh, int x, int y) { ImageXMouseMove(s, sh, x, y); };
    const auto passiveMove = [this](QObject* s, ShiftState sh, int x, int y) { Image2MouseMove(s, sh, x, y); };
    const TextFont bold{MakeFont("MS Sans Serif", 11, true), clLineBlue};

    Shape9 = Frame(this, ShapeType::Rectangle, 84, 30, 317, 40);
    Shape10 = Frame(this, ShapeType::Rectangle, 195, 17, 93, 15);
    Shape3 = Frame(this, ShapeType::Circle, 0, 0, 99, 99);
    Shape6 = Frame(this, ShapeType::Circle, 88, 68, 21, 21);
    Shape5 = Frame(this, ShapeType::Circle, 83, 9, 23, 23);
    Shape4 = Frame(this, ShapeType::Circle, 1, 1, 21, 21);

    SpeedButton1 = MakeHiddenButton(this, 24, 120, 55, 22);
    SpeedButton1->SetCaption("Открыть");
    SpeedButton1->SetEnabled(true);
    SpeedButton1->OnClick = [this](QObject* s) { SpeedButton1Click(s); };
    SpeedButton2 = MakeHiddenButton(this, 96, 136, 23, 22);
    SpeedButton2->SetGlyph(orvo::pictures::PlayGlyph(devicePixelRatioF()));
    SpeedButton2->OnClick = [this](QObject* s) { SpeedButton2Click(s); };
    SpeedButton3 = MakeHiddenButton(this, 120, 136, 23, 22);
    SpeedButton3->SetGlyph(orvo::pictures::PauseGlyph(devicePixelRatioF()));
    SpeedButton3->OnClick = [this](QObject* s) { SpeedButton3Click(s); };
    SpeedButton4 = MakeHiddenButton(this, 144, 136, 23, 22);
    SpeedButton4->SetGlyph(orvo::pictures::StopGlyph(devicePixelRatioF()));
    SpeedButton4->OnClick = [this](QObject* s) { SpeedButton4Click(s); };

    QFont readout = MakeFont("Abadi MT Condensed Light", 21);
    readout.setFixedPitch(true);
    Label1 = MakeLabel(this, 166, 33, "0/0", {readout, clLineBlue});
    Label1->OnMouseMove = passiveMove;

    namespace pic = orvo::pictures;
    const qreal ratio = devicePixelRatioF();
    setWindowIcon(pic::ApplicationIcon());

    Image1 = MakeImage(this, 6, 6, 17, 17, true);
    Image1->SetPicture(pic::CloseCross(ratio));
    Image1->OnClick = [this](QObject* s) { Image1Click(s); };
    Image1->OnMouseMove = imageMove;
    Image2 = MakeImage(this, 16, 27, 73, 49, true);
    Image2->SetPicture(pic::Emblem(ratio));
    Image2->OnMouseMove = passiveMove;
    Image7 = MakeImage(this, 88, 16, 17, 12, true);
    Image7->SetPicture(pic::OpenFolder(ratio));
    Image7->OnClick = [this](QObject* s) { SpeedButton1Click(s); };
    Image7->OnMouseMove = imageMove;

    Label2 = MakeLabel(this, 356, 32, "Стоп", bold);
    Label2->OnClick = [this](QObject* s) { Label2Click(s); };

    Shape1 = MakeShape(this, ShapeType::Rectangle, 107, 57, 289, 9, clLineBlue, clLineBlue, 1);
    Shape1->OnMouseDown = [this](QObject* s, MouseButton b, ShiftState sh, int x, int y) {
        Shape1MouseDown(s, b, sh, x, y);
    };
    Shape1->OnMouseMove = [this](QObject* s, ShiftState sh, int x, int y) { Shape1MouseMove(s, sh, x, y); };
    Shape2 = MakeShape(this, ShapeType::Rectangle, 106, 55, 7, 12, clYellow, clLineBlue, 2);
    Shape2->OnMouseMove = imageMove;

    Image3 = MakeImage(this, 94, 73, 17, 17, false);
    Image3->SetPicture(pic::PlaySign(ratio));
    Image3->OnClick = [this](QObject* s) { SpeedButton2Click(s); };
    Image3->OnMouseMove = imageMove;
    Shape7 = Frame(this, ShapeType::Circle, 105, 68, 21, 21);
    Shape8 = Frame(this, ShapeType::Circle, 121, 68, 21, 21);
    Image4 = MakeImage(this, 110, 74, 17, 17, false);
    Image4->SetPicture(pic::PauseSign(ratio));
    Image4->OnClick = [this](QObject* s) { SpeedButton3Click(s); };
    Image4->OnMouseMove = imageMove;
    Image5 = MakeImage(this, 126, 73, 17, 17, false);
    Image5->SetPicture(pic::StopSign(ratio));
    Image5->OnClick = [this](QObject* s) { SpeedButton4Click(s); };
    Image5->OnMouseMove = imageMove;

    Label3 = MakeLabel(this, 197, 19, " Orvo Player 0.9", bold);
    Label3->OnMouseMove = passiveMove;
    // Filled and outlined in the background colour and created last, it paints over a piece of the
    // border lines where Shape9 and Shape10 overlap.
    Shape11 = MakeShape(this, ShapeType::Rectangle, 279, 30, 7, 17, clLightBlue, clLightBlue, 1);
}

// The pictures, the status word and the track are painted: they get the
// names and actions of the commands they carry, for screen readers and
// desktop automation.
void TForm1::NameControls() {
    using orvo::forms::MarkAsButton;
    const auto click = [](orvo::forms::Image* image) { return [image] { image->Click(); }; };
    MarkAsButton(Image7, "Открыть", click(Image7));
    MarkAsButton(Image3, "Старт", click(Image3));
    MarkAsButton(Image4, "Пауза", click(Image4));
    MarkAsButton(Image5, "Стоп", click(Image5));
    MarkAsButton(Image1, "Выход", click(Image1));
    // The caption is fetched on each query, so a reader gets the current status word without being
    // registered again.
    orvo::forms::MarkAsText(Label2, [this] { return Label2->Caption(); }, [this] { Label2->Click(); });
    // The device is asked for its position only while it is open and the length is known;
    // otherwise the slider reports 0.
    orvo::forms::MarkAsSlider(
        Shape1, "Позиция", [this] { return MediaPlayer1->IsOpen() && MediaLength > 0 ? MediaPlayer1->Position() : 0; },
        [this] { return MediaLength; });
}

void TForm1::FormCreate(QObject*) {
    OverControl = false;
    // The window's outline follows the frames made in LayOut, given as corners instead of sizes,
    // so moving a frame means changing both places. The circles reach one pixel past the frame:
    // Shape6 at 88,68 with size 21 becomes 88,68 to 110,90.
    SetShape(WindowShape()
                 .AddEllipse(0, 0, 100, 100)
                 .AddRectangle(50, 30, 401, 70)
                 .AddRectangle(390, 40, 400, 60)
                 .AddRectangle(195, 17, 288, 32)
                 .AddEllipse(1, 1, 23, 23)
                 .AddEllipse(83, 9, 107, 33)
                 .AddEllipse(88, 68, 110, 90)
                 .AddEllipse(105, 68, 127, 90)
                 .AddEllipse(121, 68, 143, 90));
    FullScreen = false;
    // Positions and lengths are compared directly with the numbers in the cue lists, so those have
    // to be in milliseconds as well.
    MediaPlayer1->SetTimeFormat(orvo::TimeFormat::Milliseconds);
}

// Nothing is left to do after Execute: the file is opened from the dialog's OnCanClose handler.
void TForm1::SpeedButton1Click(QObject*) { OpenDialog1->Execute(); }

void TForm1::OpenDialog1CanClose(QObject*, bool&) {
    const PlayingChange change(this);
    CurrentFileName = OpenDialog1->FileName();
    SetCaption("Orvo Player 0.9 - [" + CurrentFileName + "]");
    // The name decoded on its own: bytes that are not UTF-8 in it must not
    // turn the Russian around it into Windows-1251.
    Form2->SetCaption("Просмотр - [" + orvo::DisplayUtf8(CurrentFileName) + "]");
    MediaPlayer1->SetFileName(CurrentFileName);
    MediaPlayer1->Open();
    Form5->CueUnitsChanged(MediaPlayer1->UnitsPerSecond());
    Form5->FilmOpened(CurrentFileName);
    TakeFileTrackChoice();
    MediaLength = MediaPlayer1->Length();
    Timer1->SetEnabled(true);
    SpeedButton2->SetEnabled(true);
    Form2->N3->SetEnabled(true);
    Image3->SetVisible(true);
    Label2->SetCaption("Стоп");
    // Media without a picture reports no rectangle: its size stays 0 x 0.
    orvo::DisplayRect rect;
    MediaPlayer1->ReadDisplayRect(rect);
    VideoWidth = rect.Right - rect.Left;
    MediaPlayer1->ReadDisplayRect(rect);
    VideoHeight = rect.Bottom - rect.Top;
    FullScreen = false;
    Form2->N15->SetEnabled(true);
}

void TForm1::SpeedButton2Click(QObject*) { Play(VideoPlace::LaidOut); }

void TForm1::Play(VideoPlace place) {
    const PlayingChange change(this);
    MediaPlayer1->Play();
    SpeedButton2->SetEnabled(false);
    SpeedButton3->SetEnabled(true);
    SpeedButton4->SetEnabled(true);
    Form2->N3->SetEnabled(false);
    Form2->N4->SetEnabled(true);
    Form2->N5->SetEnabled(true);
    Form2->N7->SetEnabled(true);
    // The caption says what choosing it does now, whatever the last pause left.
    Form2->N4->SetCaption("Пауза");
    Image3->SetVisible(false);
    Image4->SetVisible(true);
    Image5->SetVisible(true);
    Label2->SetCaption("Игра");
    CueIndex = 0;
    ResetCueErrorReport();
    if (Form5->SubtitlesOn && Form5->ShowsWindow()) Form6->Show();
    PlaceVideoWindow(place);
    Form2->Show();
    Form2->SetFocus();
    if (Form6->Visible()) Form6->SetFocus();
    // The picture must not hide the buttons; in full screen it covers all.
    if (!FullScreen) BringToFront();
}

// Full screen stays full screen, on the monitor the window is on, fitted
// anew; otherwise the window is the picture's size, where the user left it
// after a seek, at the primary's corner after a play from the stopped state.
void TForm1::PlaceVideoWindow(VideoPlace place) {
    if (FullScreen) {
        Form2->EnterFullScreen(Form2->Monitor());
        return;
    }
    const bool kept = place == VideoPlace::Kept && Form2->Visible();
    MediaPlayer1->SetDisplayRect({0, 0, VideoWidth, VideoHeight});
    // Sized and moved at once, also from a monitor of another scale.
    Form2->SetBounds(kept ? Form2->Left() : orvo::forms::ScreenLeft(), kept ? Form2->Top() : orvo::forms::ScreenTop(),
                     VideoWidth, VideoHeight);
    Form2->Panel1->SetHeight(VideoHeight);
    Form2->Panel1->SetWidth(VideoWidth);
    Form2->Panel1->SetTop(0);
    Form2->Panel1->SetLeft(0);
    PutSubtitleWindowUnderPicture();
}

void TForm1::PutSubtitleWindowUnderPicture() {
    Form6->SetTop(Form2->Top() + Form2->Height());
    Form6->SetLeft(Form2->Left());
}

void TForm1::ShowSubtitlesWhilePlaying() {
    const orvo::MediaMode mode = MediaPlayer1->Mode();
    if (mode != orvo::MediaMode::Playing && mode != orvo::MediaMode::Paused && mode != orvo::MediaMode::Seeking)
        return;
    if (!Form5->SubtitlesOn || !Form5->ShowsWindow() || Form6->Visible()) return;
    Form6->Show();
    // In full screen the tick places it, as after a play there.
    if (!FullScreen) PutSubtitleWindowUnderPicture();
    Form6->SetFocus();
    Timer1->Wake();
}

// There is no separate paused flag: the stop command's enabled state serves as one. Play leaves it
// enabled, so the first call disables it and shows the paused captions, and the second enables it
// and restores them. The button, the menu item and the picture are flipped one by one, so they
// have to agree beforehand.
void TForm1::SpeedButton3Click(QObject*) {
    const PlayingChange change(this);
    MediaPlayer1->Pause();
    SpeedButton4->SetEnabled(!SpeedButton4->Enabled());
    Form2->N5->SetEnabled(!Form2->N5->Enabled());
    Image5->SetVisible(!Image5->Visible());
    if (SpeedButton4->Enabled()) {
        Form2->N4->SetCaption("Пауза");
        Label2->SetCaption("Игра");
    } else {
        Form2->N4->SetCaption("Дальше");
        Label2->SetCaption("Пауза");
    }
}

void TForm1::SpeedButton4Click(QObject*) {
    const PlayingChange change(this);
    MediaPlayer1->Stop();
    // Rewinds so that the next play starts from the beginning; the next tick brings the thumb and
    // the readout back as well.
    MediaPlayer1->SetPosition(0);
    SpeedButton2->SetEnabled(true);
    SpeedButton3->SetEnabled(false);
    SpeedButton4->SetEnabled(false);
    Form2->N3->SetEnabled(true);
    Form2->N4->SetEnabled(false);
    Form2->N5->SetEnabled(false);
    Image3->SetVisible(true);
    Image4->SetVisible(false);
    Image5->SetVisible(false);
    Label2->SetCaption("Стоп");
    Form6->Hide();
}

void TForm1::Shape1MouseDown(QObject* Sender, MouseButton, ShiftState, int X, int) {
    if (MediaLength == 0) return;
    // The thumb's width is left out, so 289 - 7 = 282 pixels stand for the whole length. With a
    // length of 60000, X = 141 gives 30000, while X = 283 gives more than 60000 and is ignored
    // below.
    const int position = orvo::MulDiv(MediaLength, X, Shape1->Width() - Shape2->Width());
    if (position > MediaLength) return;
    PlayFrom(Sender, position);
}

void TForm1::PlayFrom(QObject*, int position) {
    MediaPlayer1->SetPosition(position);
    const std::optional<int> cue = ResyncCueIndex(position);
    Play(VideoPlace::Kept);
    if (cue) CueIndex = *cue;
}

void TForm1::Timer1Timer(QObject*) {
    const PlayingChange change(this);
    const TickRest rest(this);
    if (MediaLength == 0) return;
    // After a failed open there is no device to ask: the tick waits quietly
    // for the next good open.
    if (!MediaPlayer1->IsOpen()) return;
    const int position = MediaPlayer1->Position();
    Shape2->SetLeft(Shape1->Left() +
                    orvo::MulDiv(Shape1->Width() - Shape2->Width(), position, MediaLength));
    Label1->SetCaption(orvo::IntToStr(position) + "/" + orvo::IntToStr(MediaPlayer1->Length()));
    orvo::forms::NotifyValueChanged(Shape1, position);
    if (position == MediaLength) SpeedButton4Click(Timer1);
    CueStep(position);
}

TForm1::TickShown TForm1::Shown() const {
    return {Label1->Caption(), Label2->Caption(), Shape2->Left(), CueIndex};
}

// A tick that showed what the one before it showed, with nothing it reads
// changing by itself, would be followed by the same tick again and again:
// the device does not play (nor seeks), and no error box holds back a cue's
// report. Every command, input and window change wakes the timer (Rest), and
// so do the engine's own changes; a tick that raised rests not.
void TForm1::RestTickIfStill() {
    const TickShown shown = Shown();
    const bool same = shown == lastTick_;
    lastTick_ = shown;
    const orvo::MediaMode mode = MediaPlayer1->Mode();
    if (TickRests && same && mode != orvo::MediaMode::Playing && mode != orvo::MediaMode::Seeking &&
        ErrorBoxesUp() == 0)
        Timer1->Rest();
}

// Asks the device and not the buttons' flags, and needs both answers: media without video gives
// false even while it plays.
bool TForm1::PicturePlaying() const {
    return MediaPlayer1->Mode() == orvo::MediaMode::Playing && MediaPlayer1->HasVideo();
}

void TForm1::ImageXMouseMove(QObject*, ShiftState, int, int) { OverControl = true; }
void TForm1::Shape1MouseMove(QObject*, ShiftState, int, int) { OverControl = true; }
void TForm1::Image2MouseMove(QObject*, ShiftState, int, int) { OverControl = false; }

void TForm1::Image1Click(QObject*) { Close(); }

void TForm1::Label2Click(QObject*) { Form6->Show(); }

// Answering Caption makes the borderless window drag as if by a title bar. Over a clickable
// control the answer stays Client, so the press reaches the control.
HitTest TForm1::WMNCHitTest() {
    return IsLeftButtonDown() && !OverControl ? HitTest::Caption : HitTest::Client;
}

void TForm1::OpenFile(const std::string& path) {
    OpenDialog1->SetFileName(path);
    bool canClose = true;
    OpenDialog1CanClose(OpenDialog1, canClose);
}

void TForm1::OpenAndPlay(const std::string& path) {
    OpenFile(path);
    SpeedButton2Click(this);
}

// The film is opened before the subtitles dropped with it are loaded, so
// that they, and not the ones beside the film, are shown with it.
void TForm1::FormDropFiles(QObject* Sender, const std::vector<std::string>& Paths) {
    const auto media = std::find_if_not(Paths.begin(), Paths.end(), orvo::IsSubtitleFileName);
    if (media != Paths.end()) OpenFile(*media);
    for (const std::string& path : Paths) {
        if (!orvo::IsSubtitleFileName(path)) continue;
        Form5->LoadDroppedSubtitleFile(path);
        Form5->Button1Click(Sender);
    }
    if (media != Paths.end()) SpeedButton2Click(this);
}
