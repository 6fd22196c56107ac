#pragma once
// The image view: one picture of an entry (window type 9) or of a log entry
// (type 8) in a window of its own, scaled to fit and keeping its proportions,
// with copy, edit and "S&ync" (it follows the entry selected in the main
// window through codes 11 and 13). Also the picture scaling that every window
// showing an entry's picture uses.
//
//   kn::startImageView(program, block);   // on a context of its own
#include "drawers/viewers/ui/followingviewer.h"
#include "platform/ui/pictureloader.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace kn {

class Program;

// Src:ScaleImage with the last read picture kept, so a redisplay does not
// read the file again. show() puts the picture into `label` at the largest
// size that fits maxWidth x maxHeight (pixels). An empty path, hidden pictures
// or no room hide the label; a picture that cannot be read shows its error
// text in the label instead.
class ScaledPicture {
public:
    // The size the picture is shown at (empty when none is shown).
    QSize show(QLabel* label, const QString& path, int maxWidth, int maxHeight, bool hidePictures = false);
    const LoadedPicture& picture() const { return m_picture; }
    // Forget the picture read, so the next show() reads the file again.
    void reset() { m_path.clear(); m_picture = {}; m_shownSize = {}; }

private:
    QString m_path;
    LoadedPicture m_picture;
    QSize m_shownSize;
};

class ImageView final : public FollowingViewer {
    Q_OBJECT
public:
    ImageView(Context& ctx, const ViewerBlock& block);

    Context& context() { return m_ctx; }
    QString picturePath() const { return m_path; }
    QLabel* image() const { return m_image; }
    QWidget* pictureArea() const { return m_area; }
    QWidget* control(const QString& name) const;

    // Shows the picture in the space the window has for it.
    void showPicture();
    // ThisWindow.Refresh.
    void refreshView();

    // NotifyTarget
    void notify(int code, int senderThread, int32_t parameter) override;
    // RegisteredWindow

private:
    friend ImageView* startImageView(Program& program, const ViewerBlock& block);
    void build();
    void open();
    void followBlock(const ViewerBlock& block);
    void copyPicture();
    void editPicture();

    QString m_path;
    bool m_reload = false;
    ScaledPicture m_picture;
    QWidget* m_area = nullptr;
    QLabel* m_image = nullptr;
};

// Win:ImageView: opens the view of the block's picture on a new context.
// Null when no window opened (a view of the same kind and id is open already:
// it is brought to the front). When the block's callbackId is set, the
// caller is sent Notify::NextViewer either way.
ImageView* startImageView(Program& program, const ViewerBlock& block);

} // namespace kn
