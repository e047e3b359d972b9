#pragma once
// Media keys and the desktop's media controls: the player on the session
// bus as an MPRIS 2 media player, org.mpris.MediaPlayer2.orvo at
// /org/mpris/MediaPlayer2.
//
// The bus runs the main window's own commands, dispatched as its clicks
// are, so every rule of the controller holds. A command that is off in the
// main window is refused as a no-op:
//   Play       stopped: the play command, while it is on;
//              paused: the pause toggle, which resumes; playing: nothing.
//   Pause      playing: the pause toggle; otherwise nothing (it never resumes).
//   PlayPause  playing: as Pause; otherwise as Play.
//   Stop       the stop command, while it is on (not while paused: the main
//              window has no stop then either).
//   Seek, SetPosition  a press on the seek track at that frame: the device
//              seeks and plays on from there, paused or not.
// Volume and Rate are the device's, as the player's keys set them; Rate
// runs from kMinSpeed to kMaxSpeed, and 0 is Pause.
// PlaybackStatus is the device's own mode. CanPlay: play or the pause toggle
// is on (a file is open); CanPause: the pause toggle is on; CanSeek: a file
// with a length is open; CanControl is always true, as clients expect it
// never to change.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <string>

class MediaControls : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    // Registers on the bus (the session bus unless given): nullptr when there
    // is none. The bus name is org.mpris.MediaPlayer2.orvo, or that with
    // ".instance<pid>" while another player holds it. Needs the windows.
    static std::unique_ptr<MediaControls> Start(QDBusConnection bus = QDBusConnection::sessionBus());
    ~MediaControls() override;

    QString ServiceName() const { return service_; }

    // org.mpris.MediaPlayer2
    void Raise();
    void Quit();
    static QStringList SupportedMimeTypes();

    // org.mpris.MediaPlayer2.Player
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Seek(qint64 offsetUs);
    void SetPosition(const QDBusObjectPath& track, qint64 positionUs);
    void OpenUri(const QString& uri);
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    qint64 Position() const;
    double Volume() const;
    void SetVolume(double volume);
    double Rate() const;
    void SetRate(double rate);
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;

    // Sends PropertiesChanged for what changed since the last call, and
    // Seeked when the position jumped (always when sought is true).
    void Publish(bool sought = false);

signals:
    void Seeked(qint64 positionUs);

private:
    struct State {
        QString Status;
        bool CanPlay = false, CanPause = false, CanSeek = false;
        double Volume = 1.0;
        double Rate = 1.0;
        QVariantMap Metadata;
        qint64 PositionUs = 0;
        qint64 AtMs = 0;
    };

    explicit MediaControls(QDBusConnection bus);
    State Current() const;
    bool Jumped(const State& now) const;
    // The position unit (frames, or milliseconds for sound) and microseconds.
    qint64 ToMicroseconds(qint64 units) const;
    int ToUnits(qint64 microseconds) const;
    void PlayFromFrameAt(qint64 positionUs);

    QDBusConnection bus_;
    QString service_;
    QElapsedTimer clock_;
    State published_;
};
