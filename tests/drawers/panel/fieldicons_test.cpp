// The button beside a link field: shown only with a link, its text, key, tip and icon.
#include "drawers/panel/fieldicons.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace kn;

namespace {

using ktest::q;

TEST(FieldIcons, TipAndIconByLink)
{
    struct Case {
        int kind;
        const char* link;
        const char* tip;
        const char* icon;
    };
    const Case cases[] = {
        {LinkWeb, " https://example.org ", "Web document\n(Alt W)\nhttps://example.org ", "~WebCheck-16-64.ico"},
        {LinkWeb, "ftp://files.example.org", "FTP site\n(Alt W)\nftp://files.example.org ", "~FTP.ico"},
        {LinkWeb, "callto://+13145550100", "Voice over IP\n(Alt W)\ncallto://+13145550100 ", "~Chat1B-16-64.ico"},
        {LinkWeb, "mailto:ann@example.com", "Send an EMail\n(Alt W)\nmailto:ann@example.com ", "~DocB-16-64.ico"},
        {LinkDocument, "/opt/tools/Setup.EXE", "Launch application\n(Alt M)\n/opt/tools/Setup.EXE ", "~App.ico"},
        {LinkDocument, "/home/ann/letter.pdf", "Open document\n(Alt M)\n/home/ann/letter.pdf ", "~PDF.ico"},
        {LinkImage, "/pics/a.jpeg", "View image\n(Alt V)\n/pics/a.jpeg ", "~DocB-16-64.ico"},
        // The folder keeps its folder icon, whatever the link.
        {LinkFolder, "/home/ann/My Docs", "Open folder\n(Alt F)\n/home/ann/My Docs ", "~FolderDocs2B-16-64.ico"},
    };
    for (const Case& c : cases) {
        FieldIconRequest r;
        r.kind = c.kind;
        r.link = q(c.link);
        r.drawer = 4;
        const FieldIconPlan p = fieldIconPlan(r);
        EXPECT_FALSE(p.hidden) << c.link;
        EXPECT_EQ(p.tip, q(c.tip)) << c.link;
        EXPECT_EQ(p.icon, q(c.icon)) << c.link;
    }
}

TEST(FieldIcons, HiddenWithoutLinkOrWhenCallingIsOff)
{
    FieldIconRequest r;
    r.kind = LinkApp;
    r.link = q("   ");
    FieldIconPlan p = fieldIconPlan(r);
    EXPECT_TRUE(p.hidden);
    EXPECT_EQ(p.key, q("Alt+U"));   // the key is set even on a hidden button
    r.kind = LinkWeb;
    r.link = q("CallTo://+13145550100");
    r.noSkype = true;
    EXPECT_TRUE(fieldIconPlan(r).hidden);
    r.noSkype = false;
    EXPECT_FALSE(fieldIconPlan(r).hidden);
}

TEST(FieldIcons, TextAndKeyFromTheKindOrTheCaller)
{
    FieldIconRequest r;
    r.kind = LinkApp;
    r.link = q("/usr/bin/tool");
    FieldIconPlan p = fieldIconPlan(r);
    EXPECT_EQ(p.text, q("La&unch application"));
    EXPECT_EQ(p.key, q("Alt+U"));
    // The desktop note's document, application and web buttons show no text.
    r.standardText = false;
    r.standardKey = false;
    r.keyText = q("Ctrl 9");
    p = fieldIconPlan(r);
    EXPECT_TRUE(p.text.isEmpty());
    EXPECT_TRUE(p.key.isEmpty());
    EXPECT_TRUE(p.tip.startsWith(q("Launch application\n(Ctrl 9)\n")));
    // The first line is cut to 59 characters.
    r.keyText = QString(80, QLatin1Char('k'));
    EXPECT_EQ(fieldIconPlan(r).tip.section(QLatin1Char('\n'), 0, 1).size(), 59);
}

} // namespace
