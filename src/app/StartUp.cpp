/*
 * Builds the windows and schedules the two jobs that wait for the event loop: idle engine
 * preparation and opening a file. Both use zero-delay timers, so they run only once control is
 * back in the loop. The functions share the global form pointers, so CreateWindows must run before
 * PrepareEngineOnceShown and OpenAndPlayOnceRunning; PrepareEngineNow touches no window and can
 * run earlier.
 */
#include "app/StartUp.h"

#include <QEvent>
#include <QTimer>
#include <filesystem>

#include "About/About.h"
#include "Display/Display.h"
#include "FileInfo/FileInfo.h"
#include "List/List.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"
#include "platform/forms/Dispatch.h"

void CreateWindows(orvo::forms::Application& application, const StartUpOptions& options) {
    TForm1::DeviceOptions = options.Device;
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    application.CreateForm(OKBottomDlg);
    application.CreateForm(Form3);
    application.CreateForm(Form4);
    application.CreateForm(Form5);
    application.CreateForm(Form6);
    Form1->AttachPlayerKeys({Form1, Form2, Form6});
}

void PrepareEngineNow(const StartUpOptions& options) {
    orvo::MediaDevice::PrepareEngine(options.Device, orvo::EnginePriority::Now);
}

namespace {

// Starts the idle preparation once the main window has painted, then goes.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, const StartUpOptions& options) : QObject(window), options_(options) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // Removed at once because deleteLater acts later, and another paint before then would
            // queue a second preparation.
            watched->removeEventFilter(this);
            // The timer's lambda takes its own copy, since this object may be gone when it runs.
            const StartUpOptions options = options_;
            QTimer::singleShot(0, [options] {
                orvo::MediaDevice::PrepareEngine(options.Device, orvo::EnginePriority::Idle);
            });
            deleteLater();
        }
        // The filter sees the paint before the window does; false lets the window still draw.
        return false;
    }

private:
    StartUpOptions options_;
};

}  // namespace

void PrepareEngineOnceShown(const StartUpOptions& options) { new AfterFirstPaint(Form1, options); }

void OpenAndPlayOnceRunning(const std::string& path) {
    // The captions and the device name the file by its full path, as the dialog would.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    // With /home/u current, "../v/a.avi" becomes "/home/v/a.avi"; if absolute fails, the path is
    // used as given.
    const std::string name = error ? path : full.lexically_normal().string();
    // Form1 as context drops the call if the window is destroyed first.
    QTimer::singleShot(0, Form1, [name] { orvo::forms::Dispatch([&] { Form1->OpenAndPlay(name); }); });
}
