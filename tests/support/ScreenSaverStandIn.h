/*
 * Qt hands each message for the registered paths to handleMessage, which turns it into a Call
 * record, adjusts the counts and replies over the same connection. An Inhibit is refused, parked
 * in held_ or passed to Answer, and Answer alone gives out cookies. UnInhibit takes a cookie out
 * of cookies_ again, so that set and the counts tell a test whether inhibitions balance.
 * HoldAnswers and Refuse are read as each Inhibit arrives, so set them before the call they are
 * meant for.
 */
#pragma once
// A stand-in for the desktop's screen saver service: org.freedesktop.ScreenSaver
// on a bus of the test's own, answering Inhibit with a fresh cookie and
// recording every call. It can hold its answers until told, or refuse.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace orvo::test {

class ScreenSaverStandIn : public QDBusVirtualObject {
public:
    static constexpr const char* kName = "org.freedesktop.ScreenSaver";

    struct Call {
        std::string Method, Path, Application, Reason;
        uint Cookie = 0;  // given by Inhibit, or taken back by UnInhibit
        bool Answered = false;
    };

    explicit ScreenSaverStandIn(const std::string& busAddress,
                                QStringList paths = {QStringLiteral("/org/freedesktop/ScreenSaver")})
        : bus_(QDBusConnection::connectToBus(QString::fromStdString(busAddress), NextConnectionName())),
          paths_(std::move(paths)) {
        // The objects go up before the service name, so a client that sees the name appear finds
        // the paths already there.
        for (const QString& path : paths_) bus_.registerVirtualObject(path, this);
        registered_ = bus_.registerService(QString::fromLatin1(kName));
    }
    ~ScreenSaverStandIn() override {
        bus_.unregisterService(QString::fromLatin1(kName));
        for (const QString& path : paths_) bus_.unregisterObject(path);
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    ScreenSaverStandIn(const ScreenSaverStandIn&) = delete;
    ScreenSaverStandIn& operator=(const ScreenSaverStandIn&) = delete;

    bool Registered() const { return registered_; }

    std::vector<Call> Calls;
    // UnInhibit of a cookie not held, or a call the service does not know.
    std::vector<std::string> Faults;
    // Inhibitions asked for (answered or not) and not given back, and the most at any time.
    int Outstanding = 0, MostOutstanding = 0;

    bool HoldAnswers = false;
    bool Refuse = false;

    std::vector<std::string> Methods() const {
        std::vector<std::string> methods;
        for (const Call& call : Calls) methods.push_back(call.Method);
        return methods;
    }

    // Sends the answers held back, in order.
    void AnswerHeld() {
        // Cookies are numbered here, not when the call came in; until then its record keeps cookie
        // 0.
        for (const QDBusMessage& message : held_) Answer(message);
        held_.clear();
    }
    std::size_t AnswersHeld() const { return held_.size(); }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.ScreenSaver\">"
            "<method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        // Calls on other interfaces are left to Qt and count as no fault.
        if (message.interface() != QLatin1String(kName)) return false;
        const QVariantList args = message.arguments();
        Call call;
        call.Method = message.member().toStdString();
        call.Path = message.path().toStdString();
        if (call.Method == "Inhibit" && args.size() == 2) {
            call.Application = args[0].toString().toStdString();
            call.Reason = args[1].toString().toStdString();
            // A refused call is marked answered at once, so that Answer never picks its record for
            // a later cookie.
            call.Answered = Refuse;
            Calls.push_back(call);
            if (Refuse) {
                bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                                   QStringLiteral("not now")));
                return true;
            }
            // Counted before the answer, so held calls are included and refused ones are not:
            // Inhibit, Inhibit, UnInhibit, Inhibit gives 1, 2, 1, 2 and a maximum of 2.
            MostOutstanding = std::max(MostOutstanding, ++Outstanding);
            if (HoldAnswers)
                held_.push_back(message);
            else
                Answer(message);
            return true;
        }
        if (call.Method == "UnInhibit" && args.size() == 1) {
            call.Cookie = args[0].toUInt();
            call.Answered = true;
            Calls.push_back(call);
            // Giving back 41 twice lowers Outstanding once; the second time erase returns 0 and a
            // fault is noted.
            if (cookies_.erase(call.Cookie) == 1)
                --Outstanding;
            else
                Faults.push_back("UnInhibit of cookie " + std::to_string(call.Cookie) + ", which is not held");
            // The caller gets a normal reply even for a cookie not held; only Faults shows it.
            bus_.send(message.createReply());
            return true;
        }
        // A known method with the wrong number of arguments also ends here, and leaves no entry in
        // Calls.
        Faults.push_back("unknown call " + call.Method);
        return false;
    }

    // The cookie the last Inhibit was answered with.
    uint LastCookie() const { return nextCookie_ - 1; }

private:
    static QString NextConnectionName() {
        static int n = 0;
        return QStringLiteral("screen-saver-stand-in-%1").arg(++n);
    }

    void Answer(const QDBusMessage& message) {
        cookies_.insert(nextCookie_);
        // The oldest unanswered record gets the cookie, which matches the message only while
        // answers go out in the order of the calls.
        for (Call& call : Calls)
            if (!call.Answered) {
                call.Cookie = nextCookie_;
                call.Answered = true;
                break;
            }
        bus_.send(message.createReply(QVariant::fromValue(nextCookie_++)));
    }

    QDBusConnection bus_;
    QStringList paths_;
    bool registered_ = false;
    std::vector<QDBusMessage> held_;
    std::set<uint> cookies_;
    // The first answer carries 41, the next 42; before any answer LastCookie gives 40, which is
    // never handed out.
    uint nextCookie_ = 41;
};

}  // namespace orvo::test
