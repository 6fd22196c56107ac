#pragma once
// The button beside a link field (Src:FieldIcons) without its widget: whether
// it shows, and its text, hot key, tooltip and icon by the link's kind.
#include <QString>

namespace kn {

// Link kinds: 1 application, 2 folder, 3 web, 4 document, 5 entry image,
// 6 log image, 7 log document.
enum LinkKind { LinkApp = 1, LinkFolder = 2, LinkWeb = 3, LinkDocument = 4, LinkImage = 5, LinkLogImage = 6, LinkLogDocument = 7 };

struct FieldIconPlan {
    bool hidden = true;
    QString text;        // the button's text
    QString key;         // the hot key as a key sequence ("Alt+U"); empty: the button's key stays
    QString tip;         // two or more lines: what the link does (with its key), then the link
    QString icon;        // icon name ("~..." built in)
};

struct FieldIconRequest {
    int kind = LinkApp;
    QString link;
    bool standardText = true;
    bool standardKey = true;
    QString text;        // used when standardText is false
    QString keyText;     // used when standardKey is false ("Alt U")
    bool noSkype = false;
    int drawer = 0;      // colour of the themed and document icons
};

FieldIconPlan fieldIconPlan(const FieldIconRequest& request);

} // namespace kn
