// The link button on a window: its tip shows the entry's link, and the /LOG
// trace names the change without the link.
#include "drawers/panel/ui/fieldicons.h"
#include "platform/trace.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kn;

namespace {

QStringList g_trace;
// The sink is passed as a plain function address and cannot carry state, so the lines gather in a
// list at namespace scope, which the test clears first.
void collectTrace(const QString& line) { g_trace << line; }

TEST(FieldIconsButton, TheTraceNeverHoldsTheEntrysLink)
{
    g_trace.clear();
    setTraceSink(&collectTrace);
    setTraceEnabled(true);

    QWidget window;
    QPushButton button(&window);
    button.setObjectName(QStringLiteral("WEBBUTTON"));
    const QString link = QStringLiteral("https://bank.example.org/account/12345678");
    FieldIconRequest r;
    r.kind = LinkWeb;
    r.link = link;
    r.drawer = 4;
    // Called twice with different links, so that the second call has an existing tip to change.
    fieldIcons(&button, r);
    r.link = QStringLiteral("mailto:ann@example.com");
    fieldIcons(&button, r);

    setTraceEnabled(false);
    setTraceSink(nullptr);
    // The tip does hold the link, which shows that it reached the button and that its absence from
    // the trace means something.
    EXPECT_TRUE(button.toolTip().contains(QStringLiteral("mailto:ann@example.com")));
    EXPECT_TRUE(g_trace.contains(QStringLiteral("[KND] [Src:FieldIcons] Change control WEBBUTTON Prop Tip changed (value not traced)")))
        << g_trace.join(u'\n').toStdString();
    for (const QString& line : g_trace) {
        EXPECT_FALSE(line.contains(QStringLiteral("12345678"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("ann@example.com"))) << line.toStdString();
    }
}

} // namespace
