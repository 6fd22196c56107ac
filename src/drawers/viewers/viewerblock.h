#pragma once
// What a viewer window (desktop note, image view, day view) is told to show and
// whom to tell. It is handed over by value when a viewer starts; the main
// window's follower notifications carry no address: the main window puts the
// block it sends into the follower mailbox of that kind, and the follower
// takes a copy when it handles the notification.
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kn {

struct ViewerBlock {
    QString imageName;     // image to show (image view), else blank; at most 255 characters
    QString imageTitle;    // the entry's name; at most 45
    QString imagePrefix;   // "MYM" a viewer started by a window, "MYN" a follower notification, "LOG" a log's image
    int32_t imageSysId = 0; // the entry's id (the log's for "LOG"; the day for the day view)
    int32_t caller = 0;     // context to notify
    int32_t callbackId = 0; // number of the viewer in a run over tagged entries (1..50), else 0
    int32_t category = 0;   // the sender's drawer
    uint8_t noSync = 0;     // 1: the viewer offers no following of the main window

    bool operator==(const ViewerBlock&) const = default;
};

// The follower kinds of the main window, and the image view that follows the log browse.
enum class FollowerKind { PostIt = 0, Image = 1, DayView = 2, LogImage = 3 };

// The last block the main window sent to each follower kind. Writes and reads
// are copies under a lock, so a follower never sees half a block.
class FollowerMailbox {
public:
    void put(FollowerKind kind, const ViewerBlock& block)
    {
        std::lock_guard lock(m_mutex);
        m_blocks[size_t(kind)] = block;
    }
    ViewerBlock take(FollowerKind kind) const
    {
        std::lock_guard lock(m_mutex);
        return m_blocks[size_t(kind)];
    }
    // Cleared when a follower of the kind announces itself or is released, so
    // the current entry is sent again at the next refresh.
    void clear(FollowerKind kind) { put(kind, ViewerBlock{}); }

private:
    mutable std::mutex m_mutex;
    std::array<ViewerBlock, 4> m_blocks;
};

// The mailbox of the running program.
FollowerMailbox& followerMailbox();

// A leader other than the main window (a day view) has a mailbox of its own,
// made at its first use and dropped when the leader closes.
FollowerMailbox& leaderMailbox(int32_t leaderThread);
void dropLeaderMailbox(int32_t leaderThread);
// What a follower of `caller` reads when told to follow: a copy of the block
// in the caller's own mailbox, or in the main window's when it has none.
ViewerBlock takeFollowerBlock(int32_t caller, FollowerKind kind);

} // namespace kn
