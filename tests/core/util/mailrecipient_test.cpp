// The recipient an e-mail button builds from an entry: names that would split
// or end the address are quoted, no line break passes, an address that names
// its addressee stands as it is, and the name chosen by the caller is used.
#include "core/util/mailrecipient.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

} // namespace

TEST(MailRecipient, NamesAreQuotedAndLinesJoined)
{
    struct Case {
        const char* first;
        const char* last;
        const char* email;
        const char* recipient;
    } cases[] = {
        {" Ann ", " Lee ", " ann@example.com ", "Ann Lee <ann@example.com>"},
        {"", "", "ann@example.com", "<ann@example.com>"},
        {"Ann", "", "ann@example.com", "Ann <ann@example.com>"},
        // A comma would split the recipient in two; quotes and backslashes are escaped.
        {"Lee,", "Ann", "ann@example.com", "\"Lee, Ann\" <ann@example.com>"},
        {"Ann \"Al\"", "Lee", "ann@example.com", "\"Ann \\\"Al\\\" Lee\" <ann@example.com>"},
        {"Ann", "<Lee>", "ann@example.com", "\"Ann <Lee>\" <ann@example.com>"},
        {"Ann\\", "Lee", "ann@example.com", "\"Ann\\\\ Lee\" <ann@example.com>"},
        {"Ann (HQ)", "Lee", "ann@example.com", "\"Ann (HQ) Lee\" <ann@example.com>"},
        {"Ann;", "Lee", "ann@example.com", "\"Ann; Lee\" <ann@example.com>"},
        {"Ann", "Lee [x]", "ann@example.com", "\"Ann Lee [x]\" <ann@example.com>"},
        {"Ann@HQ", "Lee:", "ann@example.com", "\"Ann@HQ Lee:\" <ann@example.com>"},
        // No line break ever passes into the header.
        {"Ann\r\nBcc: x@evil.test", "Lee", "ann@exa\r\nmple.com", "\"AnnBcc: x@evil.test Lee\" <ann@example.com>"},
        // An address that names its addressee already stands as it is.
        {"Ann", "Lee", "Boss <boss@example.com>", "Boss <boss@example.com>"},
        {"Ann", "Lee", "   ", ""},
        {"Ann", "Lee", "\r\n", ""},
    };
    for (const Case& c : cases) {
        NotesRecord e;
        e.firstName = q(c.first);
        e.lastName = q(c.last);
        e.eMail = q(c.email);
        EXPECT_EQ(entryMailRecipient(e), q(c.recipient)) << c.first << " " << c.email;
    }
    NotesRecord longName;
    longName.firstName = QString(600, QLatin1Char('a'));
    longName.eMail = q("a@example.com");
    EXPECT_EQ(entryMailRecipient(longName).size(), 500);
}

TEST(MailRecipient, TheCallerChoosesTheName)
{
    NotesRecord e;
    e.firstName = q("Ann");
    e.lastName = q("Lee");
    e.nName = q("Lunch, with\r\n Ann");
    e.eMail = q(" ann@exa\nmple.com ");
    EXPECT_EQ(entryMailRecipient(e, RecipientName::FirstLast), q("Ann Lee <ann@example.com>"));
    EXPECT_EQ(entryMailRecipient(e, RecipientName::EntryName), q("\"Lunch, with Ann\" <ann@example.com>"));
    EXPECT_EQ(entryMailRecipient(e, RecipientName::None), q("ann@example.com"));
    e.nName.clear();
    EXPECT_EQ(entryMailRecipient(e, RecipientName::EntryName), q("<ann@example.com>"));
    e.eMail.clear();
    EXPECT_EQ(entryMailRecipient(e, RecipientName::None), QString());
}
