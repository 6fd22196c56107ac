// The address block window: the block shown, Format, Copy with the user's
// edits (CR/LF on the clipboard), Cancel leaving the clipboard alone.
#include "notes/buttons/ui/addressblockwindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kn;

namespace {

// Drives the address block window from a record typed in lower case: each test puts known text on
// the clipboard, opens the window over a parent form and presses its buttons. Since the record
// holds no capitals, those seen later must come from Format, and the known clipboard text shows
// whether a button has written to it.
NotesRecord annONeil()
{
    NotesRecord e;
    e.firstName = QStringLiteral("ann");
    e.lastName = QStringLiteral("o'neil");
    e.address1 = QStringLiteral("12 high st");
    e.city = QStringLiteral("springfield");
    e.state = QStringLiteral("il");
    e.zip = QStringLiteral("rt4 5pl");
    return e;
}

} // namespace

TEST(AddressBlockWindow, FormatsAndCopiesTheEditedBlock)
{
    QWidget form;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    AddressBlockWindow* w = openAddressBlock(annONeil(), &form);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ann o'neil"));
    EXPECT_EQ(w->box()->toPlainText(), QStringLiteral("ann o'neil\n12 high st\nspringfield, il  rt4 5pl"));

    w->formatButton()->click();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ann O'Neil"));
    EXPECT_EQ(w->box()->toPlainText(), QStringLiteral("Ann O'Neil\n12 High St\nSpringfield, IL  RT4 5PL"));

    // A line typed after Format shows that Copy takes the box as it stands, not the record, and
    // that its line breaks reach the clipboard as CR/LF.
    w->box()->appendPlainText(QStringLiteral("UK"));
    w->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Ann O'Neil\r\n12 High St\r\nSpringfield, IL  RT4 5PL\r\nUK"));
    EXPECT_FALSE(w->isVisible());
}

TEST(AddressBlockWindow, CancelLeavesTheClipboardAlone)
{
    QWidget form;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    AddressBlockWindow* w = openAddressBlock(annONeil(), &form);
    w->cancelButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}
