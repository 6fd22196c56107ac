/*
 * Holds the mailboxes through which leaders pass blocks to followers: one for the main window, and
 * a locked map of others by leader thread.
 */
#include "drawers/viewers/viewerblock.h"

namespace kn {

FollowerMailbox& followerMailbox()
{
    static FollowerMailbox mailbox;
    return mailbox;
}

namespace {

struct LeaderMailboxes {
    std::mutex mutex;
    std::map<int32_t, std::unique_ptr<FollowerMailbox>> boxes;
};

LeaderMailboxes& leaders()
{
    static LeaderMailboxes l;
    return l;
}

} // namespace

FollowerMailbox& leaderMailbox(int32_t leaderThread)
{
    LeaderMailboxes& l = leaders();
    std::lock_guard lock(l.mutex);
    // A new key gives a null pointer, filled below; the reference returned stays valid until
    // dropLeaderMailbox().
    std::unique_ptr<FollowerMailbox>& box = l.boxes[leaderThread];
    if (!box)
        box = std::make_unique<FollowerMailbox>();
    return *box;
}

void dropLeaderMailbox(int32_t leaderThread)
{
    LeaderMailboxes& l = leaders();
    std::lock_guard lock(l.mutex);
    l.boxes.erase(leaderThread);
}

ViewerBlock takeFollowerBlock(int32_t caller, FollowerKind kind)
{
    LeaderMailboxes& l = leaders();
    // Held through take(), so the box cannot be dropped during the copy.
    std::lock_guard lock(l.mutex);
    const auto it = l.boxes.find(caller);
    return it != l.boxes.end() ? it->second->take(kind) : followerMailbox().take(kind);
}

} // namespace kn
