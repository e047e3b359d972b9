#include "app/MediaControls.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QPointer>
#include <QSysInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "Display/Display.h"
#include "Orvo/Orvo.h"
#include "app/FileUri.h"
#include "app/StartUp.h"
#include "common/Cp1251.h"
#include "common/PlayerSteps.h"
#include "platform/forms/Dispatch.h"

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.orvo");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

// A jump of the position by more than this against the time gone by is a seek.
constexpr qint64 kSeekToleranceUs = 250'000;

orvo::MediaDevice& Device() { return *Form1->MediaPlayer1; }

bool Playing() { return Device().Mode() == orvo::MediaMode::Playing; }
bool Paused() { return Device().Mode() == orvo::MediaMode::Paused; }

// Which file: stable while it stays open; the file's bytes make the number.
QDBusObjectPath TrackIdOf(const std::string& file) {
    return QDBusObjectPath(QStringLiteral("/org/orvo/track/") +
                           QString::number(std::hash<std::string>{}(file), 16));
}

// A command of the main window, run as its click runs it, when it is on.
void ClickIfEnabled(orvo::forms::SpeedButton* button) {
    if (button->Enabled()) button->Click();
}

// What the user is told about a file a URI names, in the device's words.
QString FileProblem(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return QStringLiteral("файл не найден");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("это папка, а не файл");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("это не обычный файл");
    return {};
}

}  // namespace

// ---- The two interfaces, as thin forwarders

class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ True)
    Q_PROPERTY(bool CanRaise READ True)
    Q_PROPERTY(bool HasTrackList READ False)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit RootAdaptor(MediaControls* controls) : QDBusAbstractAdaptor(controls), controls_(controls) {}
    bool True() const { return true; }
    bool False() const { return false; }
    QString Identity() const { return QStringLiteral("Orvo Player"); }
    QString DesktopEntry() const { return QStringLiteral("orvo"); }
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList SupportedMimeTypes() const { return MediaControls::SupportedMimeTypes(); }
public slots:
    void Raise() { controls_->Raise(); }
    void Quit() { controls_->Quit(); }

private:
    MediaControls* controls_;
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ False)
    Q_PROPERTY(bool CanGoPrevious READ False)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ True)
public:
    explicit PlayerAdaptor(MediaControls* controls) : QDBusAbstractAdaptor(controls), controls_(controls) {
        setAutoRelaySignals(true);
    }
    QString PlaybackStatus() const { return controls_->PlaybackStatus(); }
    double Rate() const { return controls_->Rate(); }
    void SetRate(double rate) { controls_->SetRate(rate); }
    double MinimumRate() const { return orvo::kMinSpeed; }
    double MaximumRate() const { return orvo::kMaxSpeed; }
    QVariantMap Metadata() const { return controls_->Metadata(); }
    double Volume() const { return controls_->Volume(); }
    void SetVolume(double volume) { controls_->SetVolume(volume); }
    qlonglong Position() const { return controls_->Position(); }
    bool False() const { return false; }
    bool True() const { return true; }
    bool CanPlay() const { return controls_->CanPlay(); }
    bool CanPause() const { return controls_->CanPause(); }
    bool CanSeek() const { return controls_->CanSeek(); }
public slots:
    void Next() {}  // no playlist of tracks
    void Previous() {}
    void Play() { controls_->Play(); }
    void Pause() { controls_->Pause(); }
    void PlayPause() { controls_->PlayPause(); }
    void Stop() { controls_->Stop(); }
    // The parameters are named as clients see them.
    void Seek(qlonglong Offset) { controls_->Seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) { controls_->SetPosition(TrackId, Position); }
    void OpenUri(const QString& Uri) { controls_->OpenUri(Uri); }
signals:
    void Seeked(qlonglong Position);

private:
    MediaControls* controls_;
};

// ---- Start and end

std::unique_ptr<MediaControls> MediaControls::Start(QDBusConnection bus) {
    if (!bus.isConnected()) return nullptr;
    std::unique_ptr<MediaControls> controls(new MediaControls(bus));
    if (!bus.registerObject(kObjectPath, controls.get())) return nullptr;
    // The object first, so that whoever sees the name finds it there.
    QString name = kServiceName;
    if (!bus.registerService(name)) {
        name += QStringLiteral(".instance") + QString::number(::getpid());
        if (!bus.registerService(name)) return nullptr;
    }
    controls->service_ = name;
    return controls;
}

MediaControls::MediaControls(QDBusConnection bus) : bus_(std::move(bus)) {
    new RootAdaptor(this);
    new PlayerAdaptor(this);
    clock_.start();
    published_ = Current();
    // Changes made in the windows show on the tick (or, before the first
    // open, by the open itself, which starts the tick).
    const auto tick = Form1->Timer1->OnTimer;
    Form1->Timer1->OnTimer = [tick, self = QPointer<MediaControls>(this)](QObject* sender) {
        struct After {
            const QPointer<MediaControls>& self;
            ~After() {
                if (self) self->Publish();
            }
        } after{self};
        if (tick) tick(sender);
    };
}

MediaControls::~MediaControls() {
    if (!service_.isEmpty()) bus_.unregisterService(service_);
    bus_.unregisterObject(kObjectPath);
}

// ---- Root

void MediaControls::Raise() {
    if (Form1->isMinimized()) Form1->showNormal();
    Form1->Show();
    Form1->SetFocus();
}

void MediaControls::Quit() { Form1->Image1->Click(); }

// The desktop entry's MimeType list, read from it by the build.
QStringList MediaControls::SupportedMimeTypes() {
    return QString::fromUtf8(ORVO_DESKTOP_MIME_TYPES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// ---- Commands

void MediaControls::Play() {
    if (Paused())
        ClickIfEnabled(Form1->SpeedButton3);
    else if (!Playing())
        ClickIfEnabled(Form1->SpeedButton2);
    Publish();
}

void MediaControls::Pause() {
    if (Playing()) ClickIfEnabled(Form1->SpeedButton3);
    Publish();
}

void MediaControls::PlayPause() { Playing() ? Pause() : Play(); }

void MediaControls::Stop() {
    ClickIfEnabled(Form1->SpeedButton4);
    Publish();
}

void MediaControls::Seek(qint64 offsetUs) {
    if (!CanSeek()) return;
    PlayFromFrameAt(std::max<qint64>(Position() + offsetUs, 0));
}

void MediaControls::SetPosition(const QDBusObjectPath& track, qint64 positionUs) {
    if (!CanSeek() || track != TrackIdOf(Form1->CurrentFileName)) return;
    if (positionUs < 0 || positionUs > ToMicroseconds(Form1->MediaLength)) return;
    PlayFromFrameAt(positionUs);
}

// Past the end is the last frame: it plays out and the end stops playback,
// as MPRIS asks of a seek beyond the last track.
void MediaControls::PlayFromFrameAt(qint64 positionUs) {
    const int frame = std::min(ToUnits(positionUs), Form1->MediaLength - 1);
    orvo::forms::Dispatch([frame] { Form1->PlayFrom(Form1->Shape1, frame); });
    Publish(true);
}

// Refused while a dialog is up, as drops are then: the dialog may be about
// the file open now, and the user is busy with it.
void MediaControls::OpenUri(const QString& uri) {
    if (QGuiApplication::modalWindow()) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("Не удаётся открыть адрес: открыто окно диалога"));
        return;
    }
    const QByteArray bytes = uri.toUtf8();
    LocalPath local = LocalPathOfFileUri(std::string_view(bytes.constData(), bytes.size()),
                                         QSysInfo::machineHostName().toStdString());
    QString problem = QString::fromStdString(local.Error);
    if (problem.isEmpty()) problem = FileProblem(local.Path);
    if (!problem.isEmpty()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Не удаётся открыть адрес: ") + problem);
        return;
    }
    // As a file on the command line: opened and played once this call is done.
    OpenAndPlayOnceRunning(local.Path);
}

// ---- State

QString MediaControls::PlaybackStatus() const {
    if (Playing()) return QStringLiteral("Playing");
    if (Paused()) return QStringLiteral("Paused");
    return QStringLiteral("Stopped");
}

QVariantMap MediaControls::Metadata() const {
    if (!Device().IsOpen()) return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack))}};
    const std::string& file = Form1->CurrentFileName;
    const std::string name = std::filesystem::path(file).filename().string();
    return {
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackIdOf(file))},
        {QStringLiteral("xesam:title"), QString::fromStdString(orvo::DisplayUtf8(name))},
        {QStringLiteral("xesam:url"), QString::fromStdString(FileUriOfPath(file))},
        {QStringLiteral("mpris:length"), ToMicroseconds(Form1->MediaLength)},
    };
}

// What the tick read last: the bus costs the engine no reading of its own.
qint64 MediaControls::Position() const { return ToMicroseconds(Device().CachedPosition()); }

double MediaControls::Volume() const { return Device().Volume(); }

void MediaControls::SetVolume(double volume) {
    Device().SetVolume(volume);
    Publish();
}

double MediaControls::Rate() const { return Device().Speed(); }

// A rate of 0 is a pause, as the interface asks; the device keeps any other
// within its speeds.
void MediaControls::SetRate(double rate) {
    if (rate == 0.0)
        Pause();
    else
        Device().SetSpeed(rate);
    Publish();
}

bool MediaControls::CanPlay() const { return Form1->SpeedButton2->Enabled() || Form1->SpeedButton3->Enabled(); }

bool MediaControls::CanPause() const { return Form1->SpeedButton3->Enabled(); }

bool MediaControls::CanSeek() const { return Form1->MediaLength > 0 && Device().IsOpen(); }

qint64 MediaControls::ToMicroseconds(qint64 units) const {
    return std::llround(double(units) * 1e6 / Device().UnitsPerSecond());
}

// The frame showing at that time; a microsecond more, so that the time of a
// frame read from Position, rounded, still gives that frame.
int MediaControls::ToUnits(qint64 microseconds) const {
    const double units = std::floor(double(microseconds + 1) * Device().UnitsPerSecond() / 1e6);
    return int(std::clamp(units, 0.0, double(INT_MAX)));
}

// ---- Change signals

MediaControls::State MediaControls::Current() const {
    return {PlaybackStatus(), CanPlay(), CanPause(), CanSeek(), Volume(), Rate(), Metadata(), Position(), clock_.elapsed()};
}

// Against the previous reading: playing moves the position on by at most
// the time gone by; anything else is a seek. A stop's rewind and a new file
// are changes of their own.
bool MediaControls::Jumped(const State& now) const {
    if (now.Metadata != published_.Metadata || now.Status == QLatin1String("Stopped")) return false;
    const bool moving = now.Status == QLatin1String("Playing") || published_.Status == QLatin1String("Playing");
    const qint64 low = published_.PositionUs;
    const qint64 high = low + (moving ? (now.AtMs - published_.AtMs) * 1000 : 0);
    return now.PositionUs < low - kSeekToleranceUs || now.PositionUs > high + kSeekToleranceUs;
}

void MediaControls::Publish(bool sought) {
    const State now = Current();
    QVariantMap changed;
    const auto note = [&](const char* name, bool differs, const QVariant& value) {
        if (differs) changed.insert(QString::fromLatin1(name), value);
    };
    note("PlaybackStatus", now.Status != published_.Status, now.Status);
    note("CanPlay", now.CanPlay != published_.CanPlay, now.CanPlay);
    note("CanPause", now.CanPause != published_.CanPause, now.CanPause);
    note("CanSeek", now.CanSeek != published_.CanSeek, now.CanSeek);
    note("Volume", now.Volume != published_.Volume, now.Volume);
    note("Rate", now.Rate != published_.Rate, now.Rate);
    note("Metadata", now.Metadata != published_.Metadata, now.Metadata);
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        signal << kPlayerInterface << changed << QStringList();
        bus_.send(signal);
    }
    const bool jumped = sought || Jumped(now);
    published_ = now;
    if (jumped) emit Seeked(now.PositionUs);
}

#include "MediaControls.moc"
