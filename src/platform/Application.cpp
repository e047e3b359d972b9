#include "platform/Application.h"

#include "common/Errors.h"
#include "platform/Dispatch.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvo::forms {
namespace {
Application* g_instance = nullptr;
}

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

void Application::Initialize(int& argc, char** argv) {
    if (!qApp) qt_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own dialogs (file, font, colour) speak the user's language, as a
    // system's dialogs would; our windows' texts are Russian in any case.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    InstallFontSubstitutions();
}

void Application::Adopt(Form* form) {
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
