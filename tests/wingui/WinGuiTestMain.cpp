// The test programs' start: the thread set up for windows as the program's own is.
#include <gtest/gtest.h>

#include "WindowingThread.h"

int main(int argc, char** argv) {
    const quillmark::wingui::WindowingThread windowing;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
