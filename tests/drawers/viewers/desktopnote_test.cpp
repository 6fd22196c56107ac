// What the desktop note shows of an entry, and the sync rule of the viewers.
#include "drawers/viewers/desktopnote.h"

#include "core/registry/registry.h"
#include "drawers/drawerfixture.h"
#include "platform/clockvalue.h"
#include "platform/picture.h"

using namespace kn;
using ktest::q;

namespace {

NotesRecord contact(const char* a1, const char* a2, const char* city, const char* state, const char* zip)
{
    NotesRecord e;
    e.nDate = 2;
    e.nName = q("Lee, Ann");
    e.address1 = q(a1);
    e.address2 = q(a2);
    e.city = q(city);
    e.state = q(state);
    e.zip = q(zip);
    return e;
}

TEST(DesktopNoteText, AddressTextShowsWheneverAnyAddressLineHasText)
{
    struct Case {
        NotesRecord entry;
        const char* text;
    };
    NotesRecord named = contact("12 Main St #4", "", "St. Louis", "MO", "63101");
    named.firstName = q("Ann");
    named.lastName = q("Lee");
    const Case cases[] = {
        {named, "Ann Lee\r\n12 Main St #4\r\nSt. Louis, MO  63101"},
        // Without names the entry's name heads the address.
        {contact("", "", "Springfield", "", ""), "Lee, Ann\r\nSpringfield"},
        {contact("", "Apt 2", "Springfield", "IL", ""), "Lee, Ann\r\nApt 2\r\nSpringfield, IL"},
        // Address lines without city, state and zip still show.
        {contact("1 Elm Rd", "Suite 5", "", "", ""), "Lee, Ann\r\n1 Elm Rd\r\nSuite 5"},
        {contact("", "", "", "MO", "63101"), "Lee, Ann\r\nMO  63101"},
        {contact("  ", "", " ", "", ""), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(postItAddress(c.entry), q(c.text)) << c.text;
}

TEST(DesktopNoteText, DateLineOnlyInTheAppointmentsDrawer)
{
    NotesRecord e;
    e.nDate = ktest::DrawerFixture::day(2024, 3, 13);
    EXPECT_EQ(postItDateLine(e, 8), q("On: ") + formatDate(e.nDate, u"D17").trimmed());
    e.time = clockFromTime(QTime(9, 30));
    const QString at = postItDateLine(e, 8);
    EXPECT_TRUE(at.contains(q(" At: 9:30"))) << at.toStdString();
    // The end time shows whole, however long the time picture makes the line.
    e.timeUntil = clockFromTime(QTime(11, 15, 30));
    const QString range = postItDateLine(e, 8);
    EXPECT_EQ(range, at + q(" - ") + formatTime(e.timeUntil, u"T7").trimmed());
    e.nDate = 3;
    EXPECT_TRUE(postItDateLine(e, 3).isEmpty());
    EXPECT_EQ(viewerDrawerOf(e), 3);
    e.nDate = 80000;
    EXPECT_EQ(viewerDrawerOf(e), 8);
}

TEST(DesktopNoteText, TabsAreNumberedAmongTheVisibleOnes)
{
    DrawerSettings ns;
    NotesRecord e;
    e.nNote = QByteArray("text");
    e.imageName = q("/pics/a.jpg");
    PostItTabs t = postItTabs(e, ns);
    EXPECT_EQ(t.visible, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(t.caption[PostItNoteTab], q(" &1 Note"));
    EXPECT_EQ(t.caption[PostItImageTab], q(" &2 Image"));
    EXPECT_TRUE(t.strip);

    e.phoneNumber = q("3145550100");
    t = postItTabs(e, ns);
    EXPECT_EQ(t.caption[PostItContactTab], q(" &2 Contact"));
    EXPECT_EQ(t.caption[PostItImageTab], q(" &3 Image"));

    // Only the picture: no tab strip, the image tab is the first.
    e.nNote = QByteArray("   ");
    e.phoneNumber.clear();
    t = postItTabs(e, ns);
    EXPECT_EQ(t.first, int(PostItImageTab));
    EXPECT_EQ(t.caption[PostItImageTab], q(" &1 Image"));
    EXPECT_FALSE(t.strip);

    // A drawer that hides pictures, and an encrypted text (zero bytes and all).
    ns.hideImage = 1;
    e.encrypt = 1;
    e.nNote = QByteArray("\0\x13\x88x", 4);
    t = postItTabs(e, ns);
    EXPECT_EQ(t.visible, (std::array<bool, 3>{true, false, false}));
}

TEST(DesktopNoteText, CallLinks)
{
    EXPECT_EQ(callLink(q(" 3145550100 ")), q("CallTo://+13145550100"));
    EXPECT_TRUE(callLink(q("   ")).isEmpty());
}

TEST(ViewerSync, CheckClearCheckRegistersReleasesRegisters)
{
    bool previous = false;
    int32_t follow = 0;
    auto act = [&](bool sync) {
        const SyncMessage m = actOnSync(sync, previous, follow, 7, Notify::FollowPostIt, Notify::UnfollowPostIt);
        return std::pair(m.code, m.parameter);
    };
    EXPECT_EQ(act(false), std::pair(0, 0));
    EXPECT_EQ(act(true), std::pair(Notify::FollowPostIt, 7));
    EXPECT_EQ(follow, 7);
    EXPECT_EQ(act(true), std::pair(0, 0));   // unchanged: nothing again
    EXPECT_EQ(act(false), std::pair(Notify::UnfollowPostIt, 7));
    EXPECT_EQ(follow, 0);
    EXPECT_EQ(act(true), std::pair(Notify::FollowPostIt, 7));
    // Released by the leader (follow cleared, box cleared): clearing sends nothing.
    follow = 0;
    EXPECT_EQ(act(false), std::pair(0, 0));
}

} // namespace
