// The built program as assistive technology sees it: on a private session
// bus with the desktop's accessibility bus launched beside it, a client walks
// the program's tree over AT-SPI, finds every active control of the control
// window by its name and role, and runs each picture's action.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProgram.h"
#include "support/FrameCode.h"
#include "support/PrivateBus.h"

using namespace orvo::test;

// One node of the tree: the bus name of its program and its object path.
struct Node {
    QString service;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(Node)
Q_DECLARE_METATYPE(QList<Node>)

QDBusArgument& operator<<(QDBusArgument& out, const Node& node) {
    out.beginStructure();
    out << node.service << node.path;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, Node& node) {
    in.beginStructure();
    in >> node.service >> node.path;
    in.endStructure();
    return in;
}

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int kTimeoutMs = 30000;

QString Clip(const char* name) { return QStringLiteral(ORVO_CLIPS_DIR "/") + name; }

bool WaitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kTimeoutMs); }

// The frame the video window shows on the screen: it opens at the screen's
// top-left corner at the clip's size.
int ShownFrame() {
    return DecodeFrameNumber(QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 320, 240).toImage());
}

// What a screen reader reads of a node.
struct Seen {
    Node node;
    QString role;
    QString name;
    bool showing = false;
};

// The value changes a program announces, as a screen reader listening for
// them on the accessibility bus receives them: the object each came from.
class ValueNotices : public QObject {
    Q_OBJECT
public:
    std::vector<QString> from;

public slots:
    void Take(const QDBusMessage& notice) {
        if (!notice.arguments().isEmpty() && notice.arguments().first().toString() == "accessible-value")
            from.push_back(notice.path());
    }
};

class AccessibilityClient {
public:
    explicit AccessibilityClient(const QString& address) : bus_(address) {}
    ~AccessibilityClient() {
        QDBusConnection::disconnectFromBus(bus_);
        QDBusConnection::disconnectFromBus(bus_ + "-a11y");
    }

    // The accessibility bus, once the launcher on the session bus answers.
    bool Connect() {
        QDBusConnection session = QDBusConnection::connectToBus(bus_, bus_);
        QDBusMessage ask = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
        QString address;
        if (!WaitUntil([&] {
                const QDBusReply<QString> reply = session.call(ask);
                address = reply.isValid() ? reply.value() : QString();
                return !address.isEmpty();
            }))
            return false;
        // As a screen reader does when it starts: tell the programs to speak.
        QDBusMessage enable = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                             "org.freedesktop.DBus.Properties", "Set");
        enable << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
               << QVariant::fromValue(QDBusVariant(true));
        session.call(enable);
        // The programs connect only once the switch reads on.
        QDBusMessage read = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                           "org.freedesktop.DBus.Properties", "Get");
        read << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
        const QDBusReply<QDBusVariant> enabled = session.call(read);
        if (!enabled.isValid() || !enabled.value().variant().toBool()) {
            ADD_FAILURE() << "the accessibility switch does not stay on: "
                          << (enabled.isValid() ? "it reads false" : enabled.error().message().toStdString());
            return false;
        }
        a11y_ = QDBusConnection::connectToBus(address, bus_ + "-a11y");
        return a11y_.isConnected();
    }

    // As a screen reader does: asks the registry to have the programs send
    // their value changes, and listens for them.
    bool ListenForValueChanges(ValueNotices* notices) {
        QDBusMessage listen = QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                             "org.a11y.atspi.Registry", "RegisterEvent");
        listen << QStringLiteral("object:property-change:accessible-value");
        const QDBusMessage reply = a11y_.call(listen);
        if (reply.type() != QDBusMessage::ReplyMessage) ADD_FAILURE() << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage &&
               a11y_.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "PropertyChange", notices,
                             SLOT(Take(QDBusMessage)));
    }

    std::vector<Node> Children(const Node& node) {
        const QDBusReply<QList<Node>> reply = Call(node, kAccessible, "GetChildren");
        if (!reply.isValid()) return {};
        const QList<Node> children = reply.value();
        return {children.begin(), children.end()};
    }

    // Every node under the program whose bus name is `service`.
    std::vector<Seen> Tree(const QString& service) {
        std::vector<Seen> seen;
        Walk({service, QDBusObjectPath("/org/a11y/atspi/accessible/root")}, 0, seen);
        return seen;
    }

    // The bus names of the programs the registry knows.
    std::vector<QString> Programs() {
        std::vector<QString> names;
        for (const Node& app : Children({"org.a11y.atspi.Registry", QDBusObjectPath("/org/a11y/atspi/accessible/root")}))
            names.push_back(app.service);
        return names;
    }

    uint PidOf(const QString& service) { return a11y_.interface()->servicePid(service).value(); }

    bool Press(const Node& node) {
        const QDBusReply<bool> done = Call(node, "org.a11y.atspi.Action", "DoAction", 0);
        if (!done.isValid()) ADD_FAILURE() << done.error().message().toStdString();
        return done.isValid() && done.value();
    }

    QStringList Actions(const Node& node) {
        QDBusMessage reply = Call(node, "org.a11y.atspi.Action", "GetActions");
        QStringList names;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return names;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString name, description, keys;
            list.beginStructure();
            list >> name >> description >> keys;
            list.endStructure();
            names << name;
        }
        list.endArray();
        return names;
    }

    double Value(const Node& node, const char* property) {
        return Property(node, "org.a11y.atspi.Value", property).toDouble();
    }

    QVariant Property(const Node& node, const char* interface, const char* name) {
        QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path.path(),
                                                          "org.freedesktop.DBus.Properties", "Get");
        get << QString(interface) << QString(name);
        const QDBusReply<QDBusVariant> reply = a11y_.call(get);
        return reply.isValid() ? reply.value().variant() : QVariant();
    }

private:
    template <class... Args>
    QDBusMessage Call(const Node& node, const QString& interface, const char* method, Args... args) {
        QDBusMessage m = QDBusMessage::createMethodCall(node.service, node.path.path(), interface, method);
        ((m << args), ...);
        return a11y_.call(m, QDBus::Block, 10000);
    }

    void Walk(const Node& node, int depth, std::vector<Seen>& seen) {
        if (depth > 12) return;
        for (const Node& child : Children(node)) {
            Seen s{child, {}, {}, false};
            const QDBusReply<QString> role = Call(child, kAccessible, "GetRoleName");
            s.role = role.isValid() ? role.value() : QString();
            s.name = Property(child, "org.a11y.atspi.Accessible", "Name").toString();
            QDBusMessage state = Call(child, kAccessible, "GetState");
            if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty()) {
                const QDBusArgument bits = state.arguments().first().value<QDBusArgument>();
                QList<uint> words;
                bits >> words;
                constexpr uint kShowing = 25;  // ATSPI_STATE_SHOWING
                s.showing = !words.isEmpty() && (words[0] >> kShowing & 1u);
            }
            seen.push_back(s);
            Walk(child, depth + 1, seen);
        }
    }

    QString bus_;
    QDBusConnection a11y_{QString()};
};

// The shown node of that role and name, else a hidden one: the hidden
// buttons that carry the commands behind the pictures share their names.
std::optional<Seen> Find(const std::vector<Seen>& tree, const QString& role, const QString& name) {
    std::optional<Seen> hidden;
    for (const Seen& s : tree) {
        if (s.role != role || s.name != name) continue;
        if (s.showing) return s;
        if (!hidden) hidden = s;
    }
    return hidden;
}

QProcessEnvironment On(const PrivateBus& bus) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(bus.Address()));
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(bus.RuntimeDir()));
    environment.remove("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    environment.remove("QT_ACCESSIBILITY");
    return environment;
}

// The launcher keeps its switch in GSettings. Whatever backend the machine
// has (dconf's writer is a service the private bus cannot start, and the
// user's settings are none of the test's business), it keeps it in memory.
QProcessEnvironment LauncherOn(const PrivateBus& bus) {
    QProcessEnvironment environment = On(bus);
    environment.insert("GSETTINGS_BACKEND", "memory");
    return environment;
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        qDBusRegisterMetaType<Node>();
        qDBusRegisterMetaType<QList<Node>>();
        launcher_.emplace(QStringLiteral(ORVO_ATSPI_LAUNCHER), QStringList{"--launch-immediately"}, LauncherOn(bus_));
        client_.emplace(QString::fromStdString(bus_.Address()));
        ASSERT_TRUE(client_->Connect()) << "no accessibility bus to join: "
                                        << launcher_->process.readAll().toStdString();
    }

    // The player's bus name once it has joined the registry.
    QString Join(const ChildProgram& player) {
        QString found;
        EXPECT_TRUE(WaitUntil([&] {
            for (const QString& name : client_->Programs())
                if (client_->PidOf(name) == uint(player.Pid())) found = name;
            return !found.isEmpty();
        })) << "the player did not join the accessibility registry; programs: "
             << [&] { QStringList all; for (const QString& n : client_->Programs()) all << n + "=" + QString::number(client_->PidOf(n)); return all.join(' ').toStdString(); }();
        return found;
    }

    // The tree, once `ready` holds of it.
    std::vector<Seen> TreeWhen(const QString& service, const std::function<bool(const std::vector<Seen>&)>& ready) {
        std::vector<Seen> tree;
        WaitUntil([&] { return ready(tree = client_->Tree(service)); });
        return tree;
    }

    PrivateBus bus_;
    std::optional<ChildProgram> launcher_;
    std::optional<AccessibilityClient> client_;
};

}  // namespace

TEST_F(Accessibility, EveryActiveControlOfTheControlWindowHasItsNameRoleAndAction) {
    ValueNotices notices;
    ASSERT_TRUE(client_->ListenForValueChanges(&notices));
    ChildProgram player(QStringLiteral(ORVO_BINARY), {Clip("clip320-20s.avi")}, On(bus_), QProcess::MergedChannels);
    ASSERT_TRUE(MoveItsControlWindowAside(player));
    const QString service = Join(player);
    ASSERT_FALSE(service.isEmpty());

    const auto playing = [](const std::vector<Seen>& tree) {
        const auto stop = Find(tree, "push button", "Стоп");
        return stop && stop->showing && Find(tree, "label", "Игра");
    };
    std::vector<Seen> tree = TreeWhen(service, playing);
    ASSERT_TRUE(playing(tree)) << "no shown stop picture and no status word \"Игра\" while playing";

    // The pictures, each a button with a press action.
    for (const char* name : {"Открыть", "Старт", "Пауза", "Стоп", "Выход"}) {
        SCOPED_TRACE(name);
        const auto button = Find(tree, "push button", QString::fromUtf8(name));
        ASSERT_TRUE(button);
        EXPECT_TRUE(client_->Actions(button->node).contains("Press"));
    }
    // While playing, play is hidden and pause and stop are shown.
    EXPECT_FALSE(Find(tree, "push button", "Старт")->showing);
    EXPECT_TRUE(Find(tree, "push button", "Пауза")->showing);

    // The readout, painted text, reads as it shows: position and length.
    const auto readout = [](const std::vector<Seen>& t) {
        for (const Seen& s : t)
            if (s.role == "label" && s.name.endsWith("/500") && s.name != "0/500") return true;
        return false;
    };
    EXPECT_TRUE(readout(TreeWhen(service, readout))) << "no label reads the position and the length";

    // The track: a slider over the clip's frames that moves with playback.
    const auto track = Find(tree, "slider", "Позиция");
    ASSERT_TRUE(track);
    EXPECT_EQ(client_->Value(track->node, "MinimumValue"), 0.0);
    EXPECT_EQ(client_->Value(track->node, "MaximumValue"), 500.0);  // 20 s at 25 frames a second
    const double first = client_->Value(track->node, "CurrentValue");
    EXPECT_TRUE(WaitUntil([&] { return client_->Value(track->node, "CurrentValue") > first; }));
    // It tells of its moves: a screen reader hears them from the track and
    // reads a frame of the clip that runs on with playback.
    std::vector<double> heard;
    const auto fromTrack = [&] {
        return std::count(notices.from.begin(), notices.from.end(), track->node.path.path());
    };
    auto seen = fromTrack();
    EXPECT_TRUE(WaitUntil([&] {
        if (fromTrack() > seen) heard.push_back(client_->Value(track->node, "CurrentValue"));
        seen = fromTrack();
        return heard.size() >= 3;
    })) << "no value changes announced by the track; " << notices.from.size() << " from elsewhere";
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    for (double value : heard) EXPECT_TRUE(value > 0 && value <= 500) << value;

    // Each action does what the click does; the status word tells.
    const auto status = [&](const char* word) {
        return [&, word](const std::vector<Seen>& t) { return Find(t, "label", QString::fromUtf8(word)).has_value(); };
    };
    ASSERT_TRUE(client_->Press(Find(tree, "push button", "Пауза")->node));
    tree = TreeWhen(service, status("Пауза"));
    ASSERT_TRUE(status("Пауза")(tree));
    // Paused, stop is off and its picture hidden: the action does nothing.
    // The press would run from the player's loop before it answers the
    // calls that read the tree after it.
    EXPECT_FALSE(Find(tree, "push button", "Стоп")->showing);
    const double paused = client_->Value(track->node, "CurrentValue");
    EXPECT_TRUE(WaitUntil([&] { return ShownFrame() == int(paused); }))
        << "paused at " << paused << ", shows " << ShownFrame();
    const int pausedFrame = ShownFrame();
    client_->Press(Find(tree, "push button", "Стоп")->node);
    tree = client_->Tree(service);
    EXPECT_TRUE(status("Пауза")(tree) && !status("Стоп")(tree)) << "the hidden stop picture stopped the player";
    EXPECT_FALSE(Find(tree, "push button", "Стоп")->showing);
    EXPECT_GT(paused, 0.0);
    EXPECT_EQ(client_->Value(track->node, "CurrentValue"), paused);
    EXPECT_GT(pausedFrame, 0) << "no paused frame on the screen";
    EXPECT_EQ(ShownFrame(), pausedFrame) << "the picture moved";
    ASSERT_TRUE(client_->Press(Find(tree, "push button", "Пауза")->node));
    tree = TreeWhen(service, status("Игра"));
    ASSERT_TRUE(status("Игра")(tree));

    ASSERT_TRUE(client_->Press(Find(tree, "push button", "Стоп")->node));
    tree = TreeWhen(service, status("Стоп"));
    ASSERT_TRUE(status("Стоп")(tree));
    EXPECT_TRUE(WaitUntil([&] { return client_->Value(track->node, "CurrentValue") == 0.0; }));
    // Stopped, pause is hidden and takes no action: still stopped at the
    // first frame, stop still hidden.
    EXPECT_FALSE(Find(tree, "push button", "Пауза")->showing);
    client_->Press(Find(tree, "push button", "Пауза")->node);
    tree = client_->Tree(service);
    EXPECT_TRUE(status("Стоп")(tree) && !status("Игра")(tree) && !status("Пауза")(tree))
        << "the hidden pause picture changed the state";
    EXPECT_FALSE(Find(tree, "push button", "Стоп")->showing);
    EXPECT_FALSE(Find(tree, "push button", "Пауза")->showing);
    EXPECT_TRUE(Find(tree, "push button", "Старт")->showing);
    EXPECT_EQ(client_->Value(track->node, "CurrentValue"), 0.0);
    EXPECT_TRUE(WaitUntil([] { return ShownFrame() == 0; })) << "shows frame " << ShownFrame();

    ASSERT_TRUE(client_->Press(Find(tree, "push button", "Старт")->node));
    tree = TreeWhen(service, status("Игра"));
    ASSERT_TRUE(status("Игра")(tree));
    EXPECT_TRUE(WaitUntil([&] { return client_->Value(track->node, "CurrentValue") > 0.0; }));

    // Open shows the open dialog, and its own controls are there to reach.
    ASSERT_TRUE(client_->Press(Find(tree, "push button", "Открыть")->node));
    const auto dialogUp = [](const std::vector<Seen>& t) {
        for (const Seen& s : t)
            if (s.role == "dialog" && s.showing) return true;
        return false;
    };
    tree = TreeWhen(service, dialogUp);
    ASSERT_TRUE(dialogUp(tree)) << "no open dialog after the open action";
    int namedButtons = 0, textBoxes = 0;
    for (const Seen& s : tree) {
        if (!s.showing) continue;
        if (s.role == "push button" && !s.name.isEmpty()) ++namedButtons;
        if (s.role == "text") ++textBoxes;
    }
    EXPECT_GE(namedButtons, 2) << "the dialog's buttons have no names";
    EXPECT_GE(textBoxes, 1) << "the dialog's file name box cannot be reached";

    player.process.terminate();
    EXPECT_TRUE(player.EndsWell());
}

TEST_F(Accessibility, ExitEndsTheProgram) {
    ChildProgram player(QStringLiteral(ORVO_BINARY), {}, On(bus_), QProcess::MergedChannels);
    const QString service = Join(player);
    ASSERT_FALSE(service.isEmpty());
    const auto ready = [](const std::vector<Seen>& t) { return Find(t, "push button", "Выход").has_value(); };
    const std::vector<Seen> tree = TreeWhen(service, ready);
    ASSERT_TRUE(ready(tree));
    // Stopped with nothing open: the status word reads "Стоп" and is clickable.
    const auto word = Find(tree, "label", "Стоп");
    ASSERT_TRUE(word);
    EXPECT_TRUE(client_->Actions(word->node).contains("Press"));
    EXPECT_TRUE(client_->Press(Find(tree, "push button", "Выход")->node));
    EXPECT_TRUE(player.EndsWell());
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}

#include "AccessibilityTest.moc"
