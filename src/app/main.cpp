#include "app/StartUp.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
    orvo::forms::Application application;
    return orvo::forms::GuardStartUp([&] {
        application.Initialize(argc, argv);
        CreateWindows(application);
        application.Run();
    });
}
