#include "app/StartUp.h"

#include "About/About.h"
#include "Display/Display.h"
#include "FileInfo/FileInfo.h"
#include "List/List.h"
#include "Orvo/Orvo.h"
#include "SubScreen/SubScreen.h"
#include "Subtitr/Subtitr.h"

void CreateWindows(orvo::forms::Application& application, const StartUpOptions& options) {
    TForm1::DeviceOptions = options.Device;
    application.CreateForm(Form1);
    application.CreateForm(Form2);
    application.CreateForm(OKBottomDlg);
    application.CreateForm(Form3);
    application.CreateForm(Form4);
    application.CreateForm(Form5);
    application.CreateForm(Form6);
}
