#pragma once
// Keeps the screen awake while a picture plays: the desktop's screen saver
// service (org.freedesktop.ScreenSaver on the session bus) is asked to
// inhibit idleness, or, where no one owns that name or its owner refuses,
// the X server's own saver is suspended. Released on pause, stop, the end of
// the media, any open (a failed one too) and exit. At most one inhibition is
// held or asked for at a time, whatever the order of commands.
//
// The service is not waited on while the player runs: it answers Inhibit in
// its own time, and a release wanted meanwhile follows as soon as the cookie
// arrives; only at exit is an answer still due waited for. No service is ever
// started for us: the name must have an owner already.
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/XScreenSaver.h"

class ScreenAwake : public QObject {
    Q_OBJECT
public:
    // Follows the main window's playback from now on (needs the windows).
    explicit ScreenAwake(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenAwake() override;  // releases what is held

    // Brings what is held in line with whether a picture plays.
    void Update();

    enum class Holding { Nothing, Asking, Bus, X };
    Holding Held() const { return holding_; }

private:
    QString ServiceOwner() const;
    void Take();
    void Release();
    void AskBus(const QString& path);
    void Answered(QDBusPendingCallWatcher* call);
    void TakeX();

    QDBusConnection bus_;
    XScreenSaver x_;
    bool wanted_ = false;
    Holding holding_ = Holding::Nothing;
    QPointer<QDBusPendingCallWatcher> asking_;
    uint cookie_ = 0;
    QString path_;            // where the service is asked
    QString refusedBy_;       // the owner that said no: the X saver while it runs
};
