#pragma once
// The application object: Qt's application, the windows created in their
// order, the main window and the loop.
#include "platform/forms/Forms.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QApplication;

namespace orvo::forms {

class Application {
public:
    Application();
    ~Application();  // destroys the windows in creation order, then Qt's application
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application object constructed last and still alive.
    static Application* Instance();

    // Qt's application (named after the program file; Qt sees no other
    // argument), fonts, and a loop that only the main window's close ends.
    // beside runs once Qt's application is made and before anything else:
    // work it starts runs beside the creation of the windows.
    void Initialize(const char* programName, const std::function<void()>& beside = {});

    // Constructs the window (which lays out its controls), assigns ref,
    // then runs its creation handler: other windows' creation handlers can
    // reach it through ref from then on. The first window created is the
    // main window. Exceptions of the creation handler go to the caller.
    template <class T>
    void CreateForm(T*& ref) {
        T* form = new T();
        ref = form;
        Adopt(form);
        form->DoCreate();
    }

    Form* MainForm() const { return main_; }

    // Shows the main window and runs the loop until it closes; closing it
    // ends the loop even while other windows are visible.
    int Run();
    // Ends the loop, nested ones included.
    void Terminate();

    // The caption of error boxes: the program file's name.
    QString Title() const;

private:
    void Adopt(Form* form);

    std::unique_ptr<QApplication> qt_;
    std::vector<Form*> forms_;
    Form* main_ = nullptr;
    Application* previous_;
};

// The start-up guard: runs the start-up steps; an orvo::Exception escaping
// them is shown with the error display. Returns the program's exit code, 0.
int GuardStartUp(const std::function<void()>& startUp);

}  // namespace orvo::forms
