#include "platform/forms/Dispatch.h"

#include "common/Errors.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Text.h"
#include "platform/forms/Timer.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace orvo::forms {
namespace {

ErrorDisplay g_testDisplay;
int g_boxesUp = 0;

void ShowText(const std::string& message) {
    const std::string text = orvo::ErrorDisplayText(message);
    const QString caption = QCoreApplication::applicationName();
    ++g_boxesUp;
    struct Down {
        ~Down() { --g_boxesUp; }
    } down;
    if (g_testDisplay) {
        g_testDisplay(FromDisplay(caption), FromDisplay(ToDisplay(text)));
        return;
    }
    if (!qApp) {
        std::fprintf(stderr, "%s\n", text.c_str());
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, ToDisplay(text), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    ExecReturningFocus(box);
}

}  // namespace

void ShowException(const std::exception& e) { ShowText(e.what()); }

int ErrorBoxesUp() { return g_boxesUp; }

void SetErrorDisplayForTesting(ErrorDisplay display) { g_testDisplay = std::move(display); }

bool Dispatch(const std::function<void()>& handler, DispatchSource source) {
    if (!handler) return true;
    if (source == DispatchSource::Window) WakeRestingTimers();
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        // A failing tick fails again on every tick, and each box's own loop
        // runs the next one: showing them all would stack a box per interval
        // without end. While an error box is up, ticks' errors are dropped;
        // the first tick after it closes reports again.
        if (source == DispatchSource::Timer && g_boxesUp > 0) return false;
        try {
            ShowException(e);
        } catch (...) {
        }
    } catch (...) {
        if (source == DispatchSource::Timer && g_boxesUp > 0) return false;
        try {
            ShowText("Unknown exception");
        } catch (...) {
        }
    }
    return false;
}

}  // namespace orvo::forms
