// The main window's viewer starts with the real viewers: the pin button
// (Alt+K) opens the selected entry's desktop note, a second press raises it,
// a following note switches with the selection, and a run over 60 tagged
// entries says "Too many tagged!".
#include "drawers/panel/maplink.h"
#include "drawers/ui/mainwindow.h"
#include "drawers/ui/viewer_fixture.h"
#include "drawers/viewers/ui/desktopnote.h"
#include "drawers/viewers/ui/imageview.h"

#include <QCheckBox>
#include <QPushButton>
#include <QUrlQuery>

using namespace kn;
using ktest::q;

namespace {

class ViewerStartsUiTest : public ktest::ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        ctx->removeWindow(&leader);   // the real main window leads here
        program.tables().threadQ.clear();
        services.openDocument = [](Context&, const QString&, bool) {};
        wireViewers(program, services);
        // The viewers started here are kept for the test to look at.
        viewerStartServices().desktopNote = [this](const ViewerBlock& b) { notes << startDesktopNote(program, b); };
        viewerStartServices().imageView = [this](const ViewerBlock& b) { views << startImageView(program, b); };
        viewerStartServices().taggedIds = [this] { return tagged; };
    }
    void TearDown() override
    {
        window.reset();
        ViewerFixture::TearDown();
    }
    void open()
    {
        window = std::make_unique<MainWindow>(*ctx, services);
        window->start();
        window->selectDrawer(3);
    }
    void press(const char* name) { static_cast<QPushButton*>(window->control(q(name)))->click(); }

    MainWindowServices services;
    std::unique_ptr<MainWindow> window;
    std::vector<int32_t> tagged;
    QList<DesktopNote*> notes;
    QList<ImageView*> views;
};

TEST_F(ViewerStartsUiTest, PinOpensTheDesktopNoteOnceAndItFollowsTheSelection)
{
    addEntry(3, q("apple"));
    addEntry(3, q("banana"));
    open();
    window->selectRow(0);
    press("POSTIT");
    settle();
    ASSERT_EQ(notes.size(), 1);
    DesktopNote* note = notes[0];
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->windowTitle(), q("apple"));
    ASSERT_EQ(rowsOfType(WinPostIt).size(), 1u);

    press("POSTIT");   // the same entry: the open note comes to the front
    settle();
    EXPECT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[1], nullptr);
    EXPECT_EQ(rowsOfType(WinPostIt).size(), 1u);

    note->syncBox()->setChecked(true);
    settle();
    EXPECT_EQ(ctx->followPostIt, note->context().threadNumber());
    window->selectRow(1);
    settle();
    EXPECT_EQ(note->windowTitle(), q("banana"));
    EXPECT_EQ(rowsOfType(WinPostIt)[0].primaryId, window->logic().selected().sysId);

    note->close();
    settle();
    EXPECT_EQ(ctx->followPostIt, 0);
    EXPECT_TRUE(rowsOfType(WinPostIt).empty());
}

TEST_F(ViewerStartsUiTest, SixtyTaggedSayTooManyAndOpenFiftyOneByOne)
{
    for (int i = 0; i < 60; ++i)
        tagged.push_back(addEntry(3, q("note %1").arg(i, 2, 10, QLatin1Char('0'))));
    int cleared = 0;
    services.tags.freeTags = [&] { ++cleared; tagged.clear(); };
    open();
    press("POSTIT");
    // Each note, once up, asks the main window for the next one.
    for (int i = 0; i < 200 && viewerRunActive(*ctx); ++i)
        settle();
    settle();
    EXPECT_EQ(messages.filter(q("tagged")), QStringList{q("Too many tagged!|Only the first 50 notes tagged will be displayed")});
    EXPECT_EQ(notes.size(), 50);
    EXPECT_EQ(rowsOfType(WinPostIt).size(), 50u);
    EXPECT_EQ(cleared, 1);
    EXPECT_FALSE(viewerRunActive(*ctx));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace

namespace {

TEST_F(ViewerStartsUiTest, MapLinkOpensTheEncodedAddressAndNothingWithoutACity)
{
    NotesRecord e;
    e.nDate = 2;
    e.address1 = q("12 Main St #4");
    e.city = q("St. Louis");
    e.state = q("MO");
    services.mapQuest(*ctx, e);
    ASSERT_EQ(launcher.urls.size(), 1);
    const QUrl& url = launcher.urls[0];
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url, mapQuery(e));
    EXPECT_TRUE(url.fragment().isEmpty());   // "#4" stays part of the address
    EXPECT_EQ(QUrlQuery(url).queryItemValue(q("address"), QUrl::FullyDecoded), q("12 Main St #4"));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(q("city"), QUrl::FullyDecoded), q("St. Louis"));
    e.city.clear();
    services.mapQuest(*ctx, e);
    EXPECT_EQ(launcher.urls.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace
