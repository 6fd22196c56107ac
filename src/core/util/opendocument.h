#pragma once
// Opening a link: a document, a folder, a web, mail or call address, or a
// program. What to launch is decided here without touching the desktop; a
// Launcher carries it out (the desktop's own one, or a fake in tests).
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kn {

struct LaunchPlan {
    enum Kind {
        Nothing,   // blank target, or a call link while calling is switched off
        Program,   // start `program` with `arguments`, without a shell, without waiting
        Open,      // hand `url` to the desktop (web, mail and call links, documents, folders)
        Refused,   // a link that can never be opened (a mail link without an address): say so
    };
    Kind kind = Nothing;
    QString program;
    QStringList arguments;
    QUrl url;
    QString target;   // the link as the user gave it, for messages
};

struct OpenDocumentOptions {
    bool noSkype = false;       // calling links switched off
    QString folderApp;          // program that opens folders; blank: the desktop
    QString currentFolder;      // the folder stored relative paths start from
};

// Whether text is an e-mail address and nothing more (no blanks, no path, one "@").
bool isMailAddress(const QString& text);

// The address of a mail recipient given as "First Last <addr>" (the name is
// dropped: a mail link holds addresses only); other text unchanged.
QString bareMailAddress(const QString& recipient);

// Tells the user that a link could not be opened, naming it.
void reportUnopenedLink(const QString& target);

// Decides how to open target. subject is the mail subject, used only for a mail address.
LaunchPlan planOpenDocument(const QString& target, const QString& subject, bool isFolder, const OpenDocumentOptions& options);

class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
};

// Opens target (Src:OpenDocument). A program that cannot be started gives the
// "Critical Error Message"; anything else that cannot be opened (a missing
// file, a mail link without an address, a link the desktop refuses) gives a
// message naming the link. Returns whether something was launched.
bool openDocument(Launcher& launcher, const QString& target, const QString& subject, bool isFolder,
                  const OpenDocumentOptions& options);

// The built-in icon name for a link (Src:FindIcon4name); drawer picks the
// colour of the plain document icon.
QString findIcon4name(const QString& link, int drawer);

} // namespace kn
