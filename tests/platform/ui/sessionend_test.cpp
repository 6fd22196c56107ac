// The end of the session runs the program's close-down like SIGTERM does.
#include "platform/ui/sessionend.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

TEST(SessionEnd, TheEventLoopsLastMomentRunsTheCloseDown)
{
    int ran = 0;
    {
        QObject owner;
        kn::installSessionEndHandler(&owner, [&ran] { ++ran; });
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        EXPECT_EQ(ran, 1);
    }
    // Not after its owner has gone.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_EQ(ran, 1);
}
