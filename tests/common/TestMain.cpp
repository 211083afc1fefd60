/*
 * Runs every test of a test program without widgets under a QCoreApplication, after giving the
 * program its own database lock folder.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "common/TestSupport.h"

int main(int argc, char** argv) {
    prx::test::UseOwnDatabaseLockFolder(argv[0]);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
