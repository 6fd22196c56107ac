/*
 * Shows one entry's picture scaled to its window, with buttons to copy it or open it for editing.
 * startImageView gets a context, loads the drawer's settings into it and opens the view; from then
 * on m_path says which file to show, and showPicture passes it to ScaledPicture with the area's
 * present size. After opening, m_path changes in two ways: followBlock takes it from a new block,
 * and refreshView takes it from the current record once a notification has set m_reload.
 * ScaledPicture keeps the loaded image and the last size shown, which keeps repeated calls during
 * resizing cheap.
 */
#include "drawers/viewers/ui/imageview.h"
#include "core/registry/ui/windowplace.h"
#include "core/registry/ui/windowsetup.h"

#include "core/look/message.h"
#include "core/look/ui/lookcontrols.h"
#include "core/look/ui/windowlook.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "drawers/viewers/desktopnote.h"
#include "drawers/viewers/imageview.h"
#include "drawers/viewers/ui/viewerstarts.h"
#include "platform/inifile.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kn {

namespace {

const QString kProcedure = QStringLiteral("Win:ImageView");

// Keeps 1 to 9 and turns anything else into 8: 3 stays 3, while 0 and 12 both give 8.
int drawerOrDefault(int drawer) { return drawer >= 1 && drawer <= 9 ? drawer : 8; }

} // namespace

// ---- Src:ScaleImage ---------------------------------------------------------

QSize ScaledPicture::show(QLabel* label, const QString& path, int maxWidth, int maxHeight, bool hidePictures)
{
    if (!label)
        return {};
    const QString file = path.trimmed();
    // Hiding leaves the loaded picture in place, so showing the same path again needs no new load.
    if (file.isEmpty() || hidePictures) {
        myHide(true, label);
        return {};
    }
    // The file is loaded only when the path differs from the last one. Clearing m_shownSize then
    // forces a new scaling, even if the new picture comes out at the same size as the old.
    if (file != m_path) {
        m_path = file;
        m_picture = loadPicture(file);
        m_shownSize = {};
    }
    if (!m_picture.ok()) {
        // The reason goes into the picture's place; nothing is scaled.
        label->setPixmap(QPixmap());
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setText(m_picture.error);
        // The size is kept to at least 1 by 1, even when the area has no width or height yet.
        label->resize(qMax(maxWidth, 1), qMax(maxHeight, 1));
        myHide(false, label);
        return {};
    }
    const QSize size = scaledPictureSize(m_picture.image.size(), maxWidth, maxHeight);
    if (size.isEmpty()) {
        myHide(true, label);
        return {};
    }
    // Smooth scaling is skipped when the label already holds the picture at this size. The null
    // check covers a label whose pixmap was replaced by an error text: the size may match, yet the
    // picture must be set again.
    if (size != m_shownSize || label->pixmap().isNull()) {
        label->setText(QString());
        // The target size is already worked out, so the aspect ratio is ignored here to get
        // exactly that size; the label is resized to the same value.
        label->setPixmap(QPixmap::fromImage(m_picture.image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        m_shownSize = size;
    }
    if (label->size() != size)
        label->resize(size);
    myHide(false, label);
    return size;
}

// ---- The window -------------------------------------------------------------

ImageView::ImageView(Context& ctx, const ViewerBlock& block)
    : FollowingViewer(ctx, block, {&Context::followImage, Notify::FollowImage, Notify::UnfollowImage, "Win:ImageView", "a dynamic image change"},
                      QStringLiteral("ImageView"))
{
    setWindowTitle(QStringLiteral("Image view"));
    build();
}

void ImageView::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    // Each resize of the area scales the picture anew. The callback can only run usefully once
    // m_image exists, which is why showPicture checks both pointers.
    m_area = new PictureArea([this] { showPicture(); });
    m_area->setObjectName(QStringLiteral("IMAGEAREA"));
    m_area->setMinimumSize(40, 30);
    // The label is a child of the area but in no layout, which leaves ScaledPicture free to set
    // its size.
    m_image = new QLabel(m_area);
    m_image->setObjectName(QStringLiteral("IMAGE"));
    m_image->hide();
    root->addWidget(m_area, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(makeSyncBox());
    bottom->addStretch(1);
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("COPY"));
    copy->setToolTip(QStringLiteral("Copy image to clipboard\r\n(Alt B)"));
    copy->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
    connect(copy, &QPushButton::clicked, this, &ImageView::copyPicture);
    auto* edit = new QPushButton(QStringLiteral("Edit"));
    edit->setObjectName(QStringLiteral("EDITBUTTON"));
    edit->setToolTip(QStringLiteral("Edit Image using \r\ndefault application\r\n(Alt E)"));
    edit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    connect(edit, &QPushButton::clicked, this, &ImageView::editPicture);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("CANCELBUTTON"));
    cancel->setToolTip(QStringLiteral("Close Window\r\n(Alt C)"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(copy);
    bottom->addWidget(edit);
    bottom->addWidget(cancel);
    root->addLayout(bottom);
    resize(320, 300);
}

QWidget* ImageView::control(const QString& name) const { return findChild<QWidget*>(name); }

void ImageView::open()
{
    m_path = m_block.imageName.trimmed();
    setWindowTitle(m_block.imageTitle.trimmed());
    enterRegistry();
    // A block with noSync 1 gets no visible box, though the box still exists because the sync
    // methods use it.
    if (m_block.noSync == 1)
        m_sync->hide();
    prepareWindow(this, m_ctx);
    checkBoxState(this, Look::of(m_ctx.settings, m_ctx.currentDrawer));
    setUpWindow(this, {.place = kProcedure});
    nextViewer();
    show();
    // Called after show(), when the layout has given the area its real size to scale to.
    showPicture();
}

void ImageView::showPicture()
{
    if (!m_area || !m_image)
        return;
    m_picture.show(m_image, m_path, m_area->width(), m_area->height(), m_ctx.settings.ns.hideImage != 0);
}

void ImageView::refreshView()
{
    actOnSync();
    // The path is read again only after a notification set the flag. The current record counts
    // only if its sysId is the block's: with block 42 and record 57 current, the old path stays.
    if (m_reload) {
        m_reload = false;
        const bool log = imageViewType(m_block) == WinLogImage;
        QString path = m_path;
        if (log && m_ctx.cursors().logFile.rec().sysId == m_block.imageSysId)
            path = m_ctx.cursors().logFile.rec().imageName.trimmed();
        else if (!log && m_ctx.cursors().notes.rec().sysId == m_block.imageSysId)
            path = m_ctx.cursors().notes.rec().imageName.trimmed();
        if (path != m_path) {
            m_path = path;
            m_picture.reset();
            // The entry no longer names a picture, so the view asks to close and skips drawing and
            // the row update.
            if (m_path.isEmpty()) {
                postClose();
                return;
            }
        }
    }
    showPicture();
    updateRow();
}

void ImageView::notify(int code, int, int32_t parameter)
{
    switch (code) {
    case Notify::UnfollowImage: unfollowed(); break;
    case Notify::FollowImage:
        // A log's view follows the log browse, whose blocks have a box of their own.
        followBlock(takeFollowerBlock(m_block.caller, imageViewType(m_block) == WinLogImage ? FollowerKind::LogImage : FollowerKind::Image));
        break;
    default:
        // The last argument is 1 for a log's picture and 0 otherwise. A result other than 0 makes
        // the view read its record's path again.
        if (handleNotification(m_ctx, *this, code, parameter, imageViewType(m_block) == WinLogImage ? 1 : 0) != 0) {
            m_reload = true;
            refreshView();
        }
        break;
    }
}

void ImageView::followBlock(const ViewerBlock& b)
{
    // Another view that shows the picture already comes to the front instead.
    if (!takeBlock(b))
        return;
    // The mark holds this view's own thread number while it follows; finish() sends the unfollow
    // code if it is still set.
    m_ctx.followImage = m_ctx.threadNumber();
    m_path = m_block.imageName.trimmed();
    m_picture.reset();
    // The path has just come from the new block, so a reload still pending for the former entry is
    // dropped.
    m_reload = false;
    showPicture();
}

void ImageView::copyPicture()
{
    image2ClipBoard(m_image, m_path);
}

void ImageView::editPicture()
{
    openViewerLink(m_ctx, m_path, false);
    refreshView();
}

// ---- Opening ------------------------------------------------------------------

ImageView* startImageView(Program& program, const ViewerBlock& block)
{
    Context* ctx = startViewerContext(program, block, imageViewType(block));
    if (!ctx)
        return nullptr;
    ctx->currentDrawer = drawerOrDefault(block.category);
    // The settings must be in the context before open() uses them for the window's look and the
    // hide-pictures choice.
    getNSettings(ctx->settings, ctx->currentDrawer);
    // The window deletes itself on closing, so the returned pointer is valid only until then.
    auto* view = new ImageView(*ctx, block);
    view->open();
    return view;
}

} // namespace kn
