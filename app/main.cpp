// Program start: the application, then the main window, then the event loop until the
// window closes.
#include <QApplication>

#include "ApplicationStart.h"
#include "FormMain.h"
#include "ModalRunner.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    PrepareApplication(application);
    ModalRunner modals;
    TFormMain formMain(modals, ExecutablePath());
    formMain.show();
    return application.exec();
}
