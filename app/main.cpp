// Program start: --help and --version answered at once; else the application, then the
// main window, then the event loop until the window closes.
#include <QApplication>

#include "ApplicationStart.h"
#include "FormMain.h"
#include "ModalRunner.h"

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = AnswerInformationOption(argc, argv)) return *status;
    QApplication application(argc, argv);
    PrepareApplication(application);
    ModalRunner modals;
    TFormMain formMain(modals, ExecutablePath());
    formMain.show();
    return application.exec();
}
