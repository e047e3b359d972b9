#include "platform/forms/Application.h"

#include "common/Errors.h"
#include "platform/forms/Dispatch.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/WindowSystem.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#include <dlfcn.h>
#include <thread>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace orvo::forms {
namespace {
Application* g_instance = nullptr;
int g_quitPipe[2] = {-1, -1};

void OnQuitSignal(int) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = write(g_quitPipe[1], &byte, 1);
}

// Without a session bus, D-Bus clients (Qt's and the sound output's) start
// one of their own through dbus-launch; a player starts no programs, so it
// goes without the bus instead.
void NoBusAutolaunch() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

// The windows' own drawing is small (a readout, the track's thumb) and the
// picture has a shared-memory path of its own. Sent through the socket, a
// repaint needs no round trip to the server before it and no completion
// event after it: the GUI thread wakes half as often while playing.
void WindowsDrawThroughTheSocket() {
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

// Reading the font configuration is the largest single cost before the
// first window: it runs while Qt connects to the display. The library is
// Qt's own, already loaded; where it is not, Qt reads the configuration.
std::thread ReadFontConfigurationAside() {
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init) return {};
    return std::thread(init);
}

// A session's end or a kill sends SIGTERM: the loop ends as if the main
// window were closed, so the windows and the engine shut down in order.
void QuitLoopOnSignals() {
    if (g_quitPipe[0] >= 0 || pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char drain[16];
        while (read(g_quitPipe[0], drain, sizeof drain) > 0) {}
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}
}  // namespace

Application::Application() : previous_(g_instance) { g_instance = this; }

// Creation order: the main window goes first, so what it owns (the media
// device) is closed while the other windows it draws into still exist.
Application::~Application() {
    for (Form* f : forms_) delete f;
    forms_.clear();
    main_ = nullptr;
    qt_.reset();
    if (g_instance == this) g_instance = previous_;
}

Application* Application::Instance() { return g_instance; }

void Application::Initialize(const char* programName, const std::function<void()>& beside) {
    NoBusAutolaunch();
    WindowsDrawThroughTheSocket();
    if (!qApp) ChooseQtPlatformForSession();
    std::thread fonts = qApp ? std::thread() : ReadFontConfigurationAside();
    if (!qApp) {
        // Qt takes options of its own (-platform, -plugin, -stylesheet,
        // -style, -reverse, ...) from any argument, even after "--": it is
        // given the program's name alone, so no file named on the command
        // line can become one. Qt keeps the pointers: static storage.
        static std::string name;
        static char* argv[2] = {};
        static int argc = 1;
        name = programName && *programName ? programName : "orvo";
        argv[0] = name.data();
        qt_ = std::make_unique<QApplication>(argc, argv);
    }
    // Qt has loaded its plugins: the loader, which takes one lock for every
    // library loaded, is the engine's from here on.
    if (beside) beside();
    if (fonts.joinable()) fonts.join();
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own dialogs (file, font, colour) speak the user's language, as a
    // system's dialogs would; our windows' texts are Russian in any case.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    InstallFontSubstitutions();
    QuitLoopOnSignals();
}

void Application::Adopt(Form* form) {
    // The layouts' places are on the screen: the primary monitor, wherever
    // it lies on the desktop.
    form->move(form->pos() + QPoint(ScreenLeft(), ScreenTop()));
    forms_.push_back(form);
    if (!main_) main_ = form;
}

int Application::Run() {
    if (!main_ || !qApp) return 0;
    main_->Show();
    main_->SetFocus();
    return QApplication::exec();
}

void Application::Terminate() { QCoreApplication::exit(0); }

QString Application::Title() const { return QCoreApplication::applicationName(); }

int GuardStartUp(const std::function<void()>& startUp) {
    try {
        startUp();
    } catch (const orvo::Exception& e) {
        ShowException(e);
    }
    return 0;
}

}  // namespace orvo::forms
