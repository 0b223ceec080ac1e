#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Window tests never need a display: CTest sets offscreen, and so must the
    // test listing at build time and a run by hand.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Without a stored language the program speaks the locale's; the tests
    // expect German, which the C locale gives, whatever the desktop speaks.
    // Their child processes inherit it.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
