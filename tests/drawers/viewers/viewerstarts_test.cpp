// The main window's viewer starts: single viewers and runs over tagged entries.
#include "drawers/viewers/viewerstarts.h"

#include "core/look/message.h"
#include "core/registry/registry.h"
#include "drawers/drawerfixture.h"

#include <QCoreApplication>

using namespace kn;
using ktest::q;

namespace {

// Stands in for the main window: counts the notifications it is sent.
class FakeMainWindow : public QObject, public NotifyTarget {
public:
    void notify(int code, int, int32_t) override { codes << code; }
    QList<int> codes;
};

class ViewerStartsTest : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        program.mainThread = ctx->threadNumber();
        ctx->currentDrawer = 3;
        ctx->pushWindow(&mainWindow);
        ViewerStartServices& s = viewerStartServices();
        s.desktopNote = [this](const ViewerBlock& b) { started << b; kinds << u'P'; };
        s.imageView = [this](const ViewerBlock& b) { started << b; kinds << u'I'; };
        s.taggedIds = [this] { return tagged; };
        s.busy = [this](bool on) { busy = on; };
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QLatin1Char('|') + r.text;
            return 1;
        });
    }
    void TearDown() override
    {
        setMessageHook({});
        viewerStartServices() = ViewerStartServices{};
        ctx->removeWindow(&mainWindow);
        DrawerFixture::TearDown();
    }
    void current(int32_t id)
    {
        ctx->cursors().notes.rec().sysId = id;
        ASSERT_EQ(ctx->cursors().notes.fetch(SysIdKey), DbOk);
    }
    int32_t addWithImage(const QString& name, const QString& image)
    {
        NotesRecord r;
        r.nDate = 3;
        r.nName = name;
        r.imageName = image;
        return addEntry(r);
    }
    // The viewer that just opened is up: it asks for the next one.
    void nextViewer()
    {
        QCoreApplication::processEvents();
        showNextTagged(*ctx);
    }
    int clearTagsSent()
    {
        QCoreApplication::processEvents();
        return int(mainWindow.codes.count(Notify::ClearTags));
    }

    FakeMainWindow mainWindow;
    std::vector<int32_t> tagged;
    QList<ViewerBlock> started;
    QList<QChar> kinds;
    QStringList messages;
    bool busy = false;
};

TEST_F(ViewerStartsTest, FewerThanTwoTaggedOpensTheCurrentEntryAlone)
{
    const int32_t current = addWithImage(q("current"), q("/pics/a.jpg"));
    const int32_t other = addEntry(3, q("tagged one"));
    this->current(current);
    tagged = {other};

    showTagged(*ctx, u'P');
    ASSERT_EQ(started.size(), 1);
    const ViewerBlock& b = started[0];
    EXPECT_EQ(b.imageSysId, current);
    EXPECT_EQ(b.imageTitle, q("current"));
    EXPECT_EQ(b.imagePrefix, q("MYM"));
    EXPECT_EQ(b.caller, ctx->threadNumber());
    EXPECT_EQ(b.category, 3);
    EXPECT_EQ(b.callbackId, 0);
    EXPECT_TRUE(b.imageName.isEmpty());   // a desktop note gets no picture
    EXPECT_FALSE(viewerRunActive(*ctx));

    showTagged(*ctx, u'I');
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1].imageName, q("/pics/a.jpg"));
    EXPECT_EQ(kinds, (QList<QChar>{u'P', u'I'}));

    // An image view of an entry without a picture, and of no entry, opens nothing.
    this->current(other);
    showTagged(*ctx, u'I');
    ctx->cursors().notes.rec() = NotesRecord{};
    showTagged(*ctx, u'P');
    EXPECT_EQ(started.size(), 2);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ViewerStartsTest, SixtyTaggedOpenFiftyOneAfterTheOtherThenTheTagsAreCleared)
{
    for (int i = 0; i < 60; ++i)
        tagged.push_back(addEntry(3, q("note %1").arg(i, 2, 10, QLatin1Char('0'))));
    showTagged(*ctx, u'P');
    EXPECT_EQ(messages, QStringList{q("Too many tagged!|Only the first 50 notes tagged will be displayed")});
    // One viewer at a time: the next one waits for the last one's Notify::NextViewer.
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(busy);
    for (int i = 1; i < 50; ++i) {
        EXPECT_EQ(clearTagsSent(), 0);
        nextViewer();
        ASSERT_EQ(started.size(), i + 1);
    }
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(started[i].callbackId, i + 1);
        EXPECT_EQ(started[i].imageSysId, tagged[size_t(i)]);
    }
    // The run ended with the 50th: the cursor is back and the tags go.
    EXPECT_FALSE(viewerRunActive(*ctx));
    EXPECT_FALSE(busy);
    EXPECT_EQ(clearTagsSent(), 1);
    nextViewer();   // the 50th viewer's own NextViewer changes nothing
    EXPECT_EQ(started.size(), 50);

    messages.clear();
    started.clear();
    showTagged(*ctx, u'I');   // no tagged entry has a picture: the run ends at once
    EXPECT_EQ(messages, QStringList{q("Too many tagged!|Only the first 50 images tagged will be displayed")});
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(clearTagsSent(), 2);
}

TEST_F(ViewerStartsTest, ImageRunSkipsEntriesWithoutPictureAndMissingOnes)
{
    const int32_t a = addWithImage(q("a"), q("/pics/a.jpg"));
    const int32_t plain = addEntry(3, q("plain"));
    const int32_t b = addWithImage(q("b"), q("/pics/b.png"));
    tagged = {0, a, plain, 999999, b};
    showTagged(*ctx, u'I');
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].imageSysId, a);
    nextViewer();
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1].imageSysId, b);
    EXPECT_EQ(started[1].callbackId, 2);   // skipped entries use up no number
    EXPECT_EQ(started[1].imageName, q("/pics/b.png"));
    EXPECT_EQ(clearTagsSent(), 1);
    // The main window's own current entry is left as it was.
    EXPECT_EQ(ctx->cursors().notes.rec().sysId, 0);
}

} // namespace
