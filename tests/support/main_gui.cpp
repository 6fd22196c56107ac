#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
#ifdef KTEST_SCREEN
    // A screen of a given size, described in a file.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KTEST_SCREEN);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
