#include <QApplication>
#include <gtest/gtest.h>

#include "common/TestSupport.h"

int main(int argc, char** argv) {
    // Widget tests run without a display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    prx::test::UseOwnDatabaseLockFolder(argv[0]);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
