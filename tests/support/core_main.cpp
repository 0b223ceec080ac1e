#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a stored language the program speaks the locale's; the tests
    // expect German, which the C locale gives, whatever the desktop speaks.
    // Their child processes inherit it.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
