/*
 * Holds the one follower mailbox shared by its callers, created on first use.
 */
#include "drawers/viewerblock.h"

namespace kn {

FollowerMailbox& followerMailbox()
{
    static FollowerMailbox mailbox;
    return mailbox;
}

} // namespace kn
