// Test entry point: one application object for all tests, on the offscreen platform
// unless the caller chose another.
#include <gtest/gtest.h>
#include <QApplication>

#include "ApplicationStart.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    PrepareApplication(application);
    return RUN_ALL_TESTS();
}
