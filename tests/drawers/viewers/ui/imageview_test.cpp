// The image view: scaled pictures, unreadable files, the twin, following the
// main window, and closing when the entry's picture goes.
#include "drawers/viewers/ui/imageview.h"

#include "core/registry/registry.h"
#include "drawers/ui/viewer_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

using namespace kn;
using ktest::q;

namespace {

class ImageViewTest : public ktest::ViewerFixture {
protected:
    QString jpeg(const char* name, int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(40, 120, 200));
        const QString path = dir.file(q(name));
        EXPECT_TRUE(img.save(path, "JPG"));
        return path;
    }
    int32_t entryWithPicture(const QString& name, const QString& picture)
    {
        NotesRecord r;
        r.nDate = 3;
        r.nName = name;
        r.imageName = picture;
        return addEntry(r);
    }
    ViewerBlock blockOf(int32_t id, const QString& title, const QString& picture, const char* prefix = "MYM")
    {
        ViewerBlock b;
        b.imageName = picture;
        b.imageTitle = title;
        b.imagePrefix = q(prefix);
        b.imageSysId = id;
        b.caller = ctx->threadNumber();
        b.category = 3;
        return b;
    }
    // Sizes the window so that its picture area is w x h.
    static void areaSize(ImageView* v, int w, int h)
    {
        const QSize now = v->pictureArea()->size();
        v->resize(v->width() + w - now.width(), v->height() + h - now.height());
        settle();
    }
};

TEST_F(ImageViewTest, PictureFitsItsAreaKeepingProportions)
{
    const QString wide = jpeg("wide.jpg", 400, 200);
    const int32_t id = entryWithPicture(q("Skyline"), wide);
    ImageView* view = startImageView(program, blockOf(id, q("Skyline"), wide));
    ASSERT_NE(view, nullptr);
    settle();
    // The picture's place in a window too narrow for the buttons' row is its
    // own: a 400 x 200 picture in a 200 x 150 frame is 200 x 100.
    ScaledPicture scaled;
    QLabel frame;
    EXPECT_EQ(scaled.show(&frame, wide, 200, 150), QSize(200, 100));
    EXPECT_EQ(frame.pixmap().size(), QSize(200, 100));
    EXPECT_FALSE(frame.isHidden());
    areaSize(view, 400, 150);
    ASSERT_EQ(view->pictureArea()->size(), QSize(400, 150));
    EXPECT_EQ(view->image()->size(), QSize(300, 150));
    EXPECT_EQ(view->image()->pixmap().size(), QSize(300, 150));
    EXPECT_FALSE(view->image()->isHidden());
    EXPECT_EQ(view->windowTitle(), q("Skyline"));
    ASSERT_EQ(rowsOfType(WinNoteImage).size(), 1u);
    EXPECT_EQ(rowsOfType(WinNoteImage)[0].primaryId, id);

    // Larger area: the picture is enlarged; no room at all: nothing, no crash.
    areaSize(view, 600, 450);
    EXPECT_EQ(view->image()->size(), QSize(600, 300));
    EXPECT_EQ(scaled.show(&frame, wide, 0, 0), QSize());
    EXPECT_TRUE(frame.isHidden());
    EXPECT_EQ(scaled.show(&frame, QString(), 200, 150), QSize());
    EXPECT_EQ(scaled.show(&frame, wide, 200, 150, /*hidePictures=*/true), QSize());

    // A second view of the same entry's picture raises the first.
    EXPECT_EQ(startImageView(program, blockOf(id, q("Skyline"), wide)), nullptr);
    settle();
    EXPECT_EQ(rowsOfType(WinNoteImage).size(), 1u);
    // A log's picture of the same id is another kind of view.
    ImageView* log = startImageView(program, blockOf(id, q("Log picture"), wide, "LOG"));
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(rowsOfType(WinLogImage).size(), 1u);
}

TEST_F(ImageViewTest, UnreadablePictureShowsTheReasonAndTheProgramGoesOn)
{
    const QString bad = dir.file(q("broken.jpg"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xFF\xD8\xFF\xE0 this is not a picture");
    }
    const QString gone = dir.file(q("gone.png"));
    for (const QString& path : {bad, gone}) {
        ImageView* view = startImageView(program, blockOf(entryWithPicture(q("Bad"), path), q("Bad"), path));
        ASSERT_NE(view, nullptr);
        settle();
        EXPECT_FALSE(view->image()->isHidden());
        EXPECT_TRUE(view->image()->pixmap().isNull());
        EXPECT_FALSE(view->image()->text().isEmpty());
        EXPECT_TRUE(view->image()->text().contains(path.section(QLatin1Char('/'), -1))) << view->image()->text().toStdString();
        // Resizing, copying and closing go on working.
        view->resize(50, 40);
        settle();
        view->close();
        settle();
    }
    EXPECT_TRUE(rowsOfType(WinNoteImage).empty());
}

TEST_F(ImageViewTest, FollowsTheLeaderAndClosesWhenThePictureGoes)
{
    const QString a = jpeg("a.jpg", 40, 20);
    const QString b = jpeg("b.jpg", 20, 40);
    const int32_t first = entryWithPicture(q("First"), a);
    const int32_t second = entryWithPicture(q("Second"), b);
    ViewerBlock noSync = blockOf(first, q("First"), a);
    noSync.noSync = 1;
    ImageView* fixed = startImageView(program, noSync);
    ASSERT_NE(fixed, nullptr);
    EXPECT_TRUE(fixed->syncBox()->isHidden());
    fixed->close();
    settle();

    ImageView* view = startImageView(program, blockOf(first, q("First"), a));
    ASSERT_NE(view, nullptr);
    const int own = view->context().threadNumber();
    EXPECT_FALSE(view->syncBox()->isHidden());
    view->syncBox()->setChecked(true);
    settle();
    EXPECT_EQ(leader.got, (QList<ktest::LeaderStandIn::Got>{{Notify::FollowImage, own, own}}));

    ViewerBlock sent = blockOf(second, q("Second"), b, "MYN");
    sent.category = 5;
    followerMailbox().put(FollowerKind::Image, sent);
    sendNotify(*ctx, own, Notify::FollowImage, 1);
    settle();
    EXPECT_EQ(view->windowTitle(), q("Second"));
    EXPECT_EQ(view->picturePath(), b);
    EXPECT_EQ(view->context().currentDrawer, 5);
    EXPECT_EQ(rowsOfType(WinNoteImage)[0].primaryId, second);
    EXPECT_EQ(view->image()->size().width() * 2, view->image()->size().height());

    // The entry's picture is cleared and saved: the view closes itself.
    rewrite(second, [](NotesRecord& r) { r.imageName.clear(); });
    forceNoteUpdate(*ctx, [&] {
        NotesRecord r;
        r.sysId = second;
        r.nDate = 3;
        return r;
    }());
    settle();
    EXPECT_TRUE(rowsOfType(WinNoteImage).empty());
    // It was following: closing released it.
    EXPECT_EQ(leader.got.last(), (ktest::LeaderStandIn::Got{Notify::UnfollowImage, own, own}));
}

} // namespace
