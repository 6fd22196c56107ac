// The entry form's picture is read through the program's picture loader: a
// PCX picture (which Qt cannot read) shows, a damaged JPEG shows the
// decoder's reason in the picture's place, and copying says why it cannot.
#include "drawers/categories/ui/categorieswiring.h"
#include "drawers/ui/mainwindow.h"
#include "notes/ui/noteform.h"

#include "../drawerfixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmapCache>

using namespace kn;
using ktest::q;

namespace {

// A 2 x 1 true-colour PCX picture: three planes of two bytes.
QByteArray twoPixelPcx()
{
    QByteArray h(128, '\0');
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    h[8] = 1;        // width - 1
    h[65] = 3;       // planes
    h[66] = 2;       // bytes per line
    return h + QByteArray("\x10\x20\x30\x40\x50\x60", 6);
}

class EntryPictureTest : public ktest::DrawerFixture {
protected:
    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.file(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    ktest::MessageLogFile log{dir.file(QStringLiteral("messages.log"))};
};

TEST_F(EntryPictureTest, TheFormShowsPicturesThroughTheProgramsLoader)
{
    const QString pcx = write("scan.pcx", twoPixelPcx());
    const QString broken = write("broken.jpg", QByteArray("\xFF\xD8\xFF\xE0 not a picture"));
    NotesRecord withPcx;
    withPcx.nDate = 3;
    withPcx.nName = q("A scan");
    withPcx.imageName = pcx;
    addEntry(withPcx);
    NotesRecord withBroken = withPcx;
    withBroken.nName = q("B broken");
    withBroken.imageName = broken;
    addEntry(withBroken);

    MainWindowServices services;
    wireEntryForms(services);
    MainWindow main(*ctx, std::move(services));
    main.start();
    main.selectDrawer(3);
    ktest::settle();
    for (int row = 0; row < 2; ++row) {
        main.selectRow(row);
        ctx->request = ViewRecord;
        NoteForm* form = openNoteForm(*ctx, &main, {}, 3, 0);
        ASSERT_NE(form, nullptr);
        ktest::settle();
        auto* image = form->findChild<QLabel*>(q("NOTEIMAGE"));
        ASSERT_NE(image, nullptr);
        if (row == 0) {
            EXPECT_FALSE(image->pixmap().isNull());
        } else {
            EXPECT_TRUE(image->pixmap().isNull());
            EXPECT_TRUE(image->text().contains(broken)) << image->text().toStdString();
            log.clear();
            form->findChild<QAbstractButton*>(q("COPY"))->click();
            ASSERT_EQ(log.messages().size(), 1);
            EXPECT_TRUE(log.messages().front().contains(broken));
        }
        form->pressClose();
        ktest::settle();
    }
    main.shutdown();
    ktest::settle();
}

// The main window's panel draws the selected entry's picture to fit its box
// at the box's size, also when the box takes its size after the entry was
// shown (as at a start, before the window is laid out).
TEST_F(EntryPictureTest, ThePanelPictureFollowsTheSizeOfItsBox)
{
    const QString png = dir.file(QStringLiteral("view.png"));
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(png));
    NotesRecord e;
    e.nDate = 3;
    e.nName = q("A view");
    e.imageName = png;
    addEntry(e);

    MainWindow main(*ctx, MainWindowServices{});
    main.start();
    main.selectDrawer(3);
    main.selectRow(0);
    ktest::settle();
    auto* box = main.findChild<QLabel*>(q("NOTE:IMAGE"));
    ASSERT_NE(box, nullptr);
    for (const QSize size : {QSize(1000, 740), QSize(800, 600)}) {
        main.resize(size);
        ktest::settle();
        ASSERT_FALSE(box->pixmap().isNull());
        const QSize drawn = box->pixmap().deviceIndependentSize().toSize();
        // Fitted whole: as wide or as high as the box, in the picture's 4:3.
        EXPECT_TRUE(drawn.width() == box->width() || drawn.height() == box->height())
            << drawn.width() << "x" << drawn.height() << " in " << box->width() << "x" << box->height();
    }
    main.shutdown();
    ktest::settle();
}

// Showing the entries' pictures again and again leaves nothing in Qt's shared
// picture cache: each show once put the fitted picture there under a key
// never asked for again, so moving through the list filled the cache to its
// bound and pushed out what the style keeps there.
TEST_F(EntryPictureTest, ThePanelPictureShownAgainFillsNoSharedCache)
{
    for (const char* name : {"one.png", "two.png"}) {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString png = dir.file(QString::fromLatin1(name));
        ASSERT_TRUE(picture.save(png));
        NotesRecord e;
        e.nDate = 3;
        e.nName = QString::fromLatin1(name);
        e.imageName = png;
        addEntry(e);
    }
    MainWindow main(*ctx, MainWindowServices{});
    main.start();
    main.selectDrawer(3);
    ktest::settle();
    // A kept picture of 16 KB in a cache of 24 KB: 8 KB of other pictures
    // (eight of these 32 x 32 ones) push it out.
    const int limit = QPixmapCache::cacheLimit();
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(24);
    QPixmap kept(64, 64);
    kept.fill(Qt::red);
    const QPixmapCache::Key key = QPixmapCache::insert(kept);
    for (int i = 0; i < 20; ++i) {
        main.selectRow(i % 2);
        ktest::settle();
    }
    auto* box = main.findChild<QLabel*>(q("NOTE:IMAGE"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));
    QPixmap found;
    EXPECT_TRUE(QPixmapCache::find(key, &found));
    QPixmapCache::setCacheLimit(limit);
    main.shutdown();
    ktest::settle();
}

} // namespace
