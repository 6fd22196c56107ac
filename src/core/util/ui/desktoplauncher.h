#pragma once
// The desktop's own launcher: programs start detached (never through a shell),
// everything else goes to the desktop's handler for its kind (xdg-open),
// whose failure, heard when it ends, is reported to the user.
#include "core/util/opendocument.h"

namespace kn {

class DesktopLauncher final : public Launcher {
public:
    bool startProgram(const QString& program, const QStringList& arguments) override;
    bool openUrl(const QUrl& url) override;
};

// The launcher the program uses; tests may put another in its place.
Launcher& desktopLauncher();
void setLauncher(Launcher* launcher);

} // namespace kn
