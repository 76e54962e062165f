// Test entry for the windows: the application object the game itself uses.
#include <gtest/gtest.h>

#include "ui/Application.h"

int main(int argc, char** argv) {
    brikkado::TApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
