// Test entry for the windows: the application object the game itself uses.
#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
    // Plain ctest on a machine without a display: the discovery does not pass the tests'
    // environment on, so the programs choose Qt's offscreen platform themselves.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    brikkado::TApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
