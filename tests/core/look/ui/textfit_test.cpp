// Texts that fit: cut labels keep their whole text as a tip; windows are
// wide enough for their title.
#include "core/look/ui/textfit.h"

#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

using namespace kn;

namespace {

TEST(TextFit, ALabelCutsItsTextToItsWidthAndTipsTheWholeText)
{
    QLabel label;
    const QString address = QStringLiteral("someone.with.a.long.name@a-long-company-name.example.com");
    label.resize(90, 20);
    label.show();
    setElidedText(&label, address);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026)));
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), 90);
    EXPECT_EQ(label.toolTip(), address);
    EXPECT_EQ(fullText(&label), address);
    // Wide enough: the whole text and no tip; it no longer asks for room.
    label.resize(1000, 20);
    EXPECT_EQ(label.text(), address);
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    setElidedText(&label, QStringLiteral("short"));
    EXPECT_EQ(label.text(), QStringLiteral("short"));
}

TEST(TextFit, AWindowIsWideEnoughForItsTitle)
{
    QDialog window;
    window.setWindowTitle(QStringLiteral("Delete multiple records?"));
    window.resize(120, 80);
    keepTitleWhole(&window);
    window.show();
    EXPECT_GE(window.width(), titleBarWidth(window.windowTitle()));
    window.setWindowTitle(QStringLiteral("A much longer title that needs far more room than before"));
    EXPECT_GE(window.width(), titleBarWidth(window.windowTitle()));
    // A window without a title bar keeps its width.
    QDialog bare(nullptr, Qt::FramelessWindowHint);
    bare.setWindowTitle(QStringLiteral("Delete multiple records?"));
    bare.resize(120, 80);
    keepTitleWhole(&bare);
    bare.show();
    EXPECT_EQ(bare.width(), 120);
}

} // namespace
