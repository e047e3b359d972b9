#pragma once
// A client of a media player on a bus, on a connection of its own, as a
// desktop's media controls are. Its calls never block the GUI thread: they
// are sent asynchronously and awaited with the event loop running, so a
// player in this same process answers them. It records the player's
// PropertiesChanged and Seeked signals.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QObject>
#include <QTest>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace orvo::test {

inline const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString kMprisRoot = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString kMprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

class MprisClient : public QObject {
    Q_OBJECT
public:
    MprisClient(const QString& address, const QString& service)
        : name_(QStringLiteral("mpris-client-%1").arg(++Count())),
          bus_(QDBusConnection::connectToBus(address, name_)),
          service_(service) {
        bus_.connect(service_, kMprisPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                     SLOT(OnPropertiesChanged(QDBusMessage)));
        bus_.connect(service_, kMprisPath, kMprisPlayer, QStringLiteral("Seeked"), this, SLOT(OnSeeked(QDBusMessage)));
    }
    ~MprisClient() override { QDBusConnection::disconnectFromBus(name_); }

    QDBusConnection& Bus() { return bus_; }
    bool Connected() const { return bus_.isConnected(); }

    // The reply, or an error message when none came in time.
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(service_, kMprisPath, interface, method);
        call.setArguments(args);
        QDBusPendingCall pending = bus_.asyncCall(call, 60000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 70000))
            return call.createErrorReply(QStringLiteral("test.NoReply"), QStringLiteral("no reply"));
        return pending.reply();
    }
    QDBusMessage Command(const char* method, const QVariantList& args = {}) {
        return Call(kMprisPlayer, QString::fromLatin1(method), args);
    }

    // The property's value, invalid on an error.
    QVariant Get(const QString& interface, const char* property) {
        const QDBusMessage reply = Call(kProperties, QStringLiteral("Get"), {interface, QString::fromLatin1(property)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return Plain(reply.arguments().front().value<QDBusVariant>().variant());
    }
    QVariant Player(const char* property) { return Get(kMprisPlayer, property); }
    QVariant Root(const char* property) { return Get(kMprisRoot, property); }
    QVariantMap Metadata() { return Player("Metadata").toMap(); }
    QDBusMessage Set(const char* property, const QVariant& value) {
        return Call(kProperties, QStringLiteral("Set"),
                    {kMprisPlayer, QString::fromLatin1(property), QVariant::fromValue(QDBusVariant(value))});
    }

    // Each PropertiesChanged of the player interface: the changed values.
    std::vector<QVariantMap> Changes;
    std::vector<qint64> Seeks;

    // Waits for a recorded change that satisfies the test, from index from on.
    bool WaitForChange(const std::function<bool(const QVariantMap&)>& test, std::size_t from = 0,
                       int timeoutMs = 20000) {
        return QTest::qWaitFor([&] {
            for (std::size_t i = from; i < Changes.size(); ++i)
                if (test(Changes[i])) return true;
            return false;
        }, timeoutMs);
    }

    // a{sv} arrives as an argument still to be read.
    static QVariant Plain(const QVariant& value) {
        if (value.canConvert<QDBusArgument>() && value.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument arg = value.value<QDBusArgument>();
            if (arg.currentSignature() == QLatin1String("a{sv}")) return qdbus_cast<QVariantMap>(arg);
            if (arg.currentSignature() == QLatin1String("as")) return qdbus_cast<QStringList>(arg);
        }
        return value;
    }

private slots:
    void OnPropertiesChanged(const QDBusMessage& message) {
        const QVariantList args = message.arguments();
        if (args.size() < 2 || args[0].toString() != kMprisPlayer) return;
        QVariantMap changed = Plain(args[1]).toMap();
        for (auto it = changed.begin(); it != changed.end(); ++it) *it = Plain(*it);
        Changes.push_back(changed);
    }
    void OnSeeked(const QDBusMessage& message) {
        if (!message.arguments().isEmpty()) Seeks.push_back(message.arguments().front().toLongLong());
    }

private:
    static int& Count() {
        static int count = 0;
        return count;
    }

    QString name_;
    QDBusConnection bus_;
    QString service_;
};

}  // namespace orvo::test
