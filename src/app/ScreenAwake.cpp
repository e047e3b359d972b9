#include "app/ScreenAwake.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>

#include "Orvo/Orvo.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kInterface = kService;
// The path of the freedesktop naming scheme, which GNOME's proxy, KDE and
// the others serve; KDE first served only the short one, and some services
// still do, so a service without the first is asked at the second.
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kOldPath = QStringLiteral("/ScreenSaver");
constexpr int kAnswerTimeoutMs = 5000;

QDBusMessage Call(const QString& path, const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, kInterface, method);
    message.setAutoStartService(false);
    return message;
}

bool NoSuchObject(const QDBusError& error) {
    return error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownMethod ||
           error.type() == QDBusError::UnknownInterface;
}

}  // namespace

ScreenAwake::ScreenAwake(QDBusConnection bus) : bus_(std::move(bus)) {
    Form1->OnPlayingChange = [this] { Update(); };
    Update();
}

ScreenAwake::~ScreenAwake() {
    if (Form1) Form1->OnPlayingChange = nullptr;
    wanted_ = false;
    // An answer still to come would find no one: waiting delivers it, and
    // its cookie goes straight back.
    if (asking_) asking_->waitForFinished();
    Release();
}

// Acts on a change only: the tick calls this ten times a second.
void ScreenAwake::Update() {
    const bool wanted = Form1->PicturePlaying();
    if (wanted == wanted_) return;
    wanted_ = wanted;
    if (wanted_ && holding_ == Holding::Nothing)
        Take();
    else if (!wanted_)
        Release();  // an answer still to come is given back when it comes
}

// Asked of the bus daemon itself, which always answers at once; empty when
// no one owns the name.
QString ScreenAwake::ServiceOwner() const {
    if (!bus_.isConnected()) return {};
    const QDBusReply<QString> owner = bus_.interface()->serviceOwner(kService);
    return owner.isValid() ? owner.value() : QString();
}

void ScreenAwake::Take() {
    const QString owner = ServiceOwner();
    if (!owner.isEmpty() && owner != refusedBy_)
        AskBus(kPath);
    else
        TakeX();
}

void ScreenAwake::TakeX() {
    if (x_.Suspend()) holding_ = Holding::X;
}

void ScreenAwake::AskBus(const QString& path) {
    QDBusMessage inhibit = Call(path, QStringLiteral("Inhibit"));
    inhibit << QStringLiteral("Orvo Player") << QStringLiteral("Воспроизведение видео");
    asking_ = new QDBusPendingCallWatcher(bus_.asyncCall(inhibit, kAnswerTimeoutMs), this);
    connect(asking_, &QDBusPendingCallWatcher::finished, this, &ScreenAwake::Answered);
    path_ = path;
    holding_ = Holding::Asking;
}

void ScreenAwake::Answered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    asking_ = nullptr;
    const QDBusPendingReply<uint> reply = *call;
    holding_ = Holding::Nothing;
    if (reply.isError()) {
        if (path_ == kPath && NoSuchObject(reply.error())) {
            if (wanted_) AskBus(kOldPath);
            return;
        }
        // A service that refuses once is not asked again on every play.
        refusedBy_ = ServiceOwner();
        if (wanted_) TakeX();
        return;
    }
    cookie_ = reply.value();
    holding_ = Holding::Bus;
    if (!wanted_) Release();
}

void ScreenAwake::Release() {
    if (holding_ == Holding::Bus) {
        QDBusMessage uninhibit = Call(path_, QStringLiteral("UnInhibit"));
        uninhibit << cookie_;
        bus_.send(uninhibit);
        holding_ = Holding::Nothing;
    } else if (holding_ == Holding::X) {
        x_.Resume();
        holding_ = Holding::Nothing;
    }
}
