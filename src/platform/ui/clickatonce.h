#pragma once
// A button whose key acts at once: Qt shows a button pressed for a tenth of a
// second before its key clicks it; buttons that switch or open something
// answer their key without that pause, as a mouse click does.
class QAbstractButton;

namespace kn {

void clickAtOnce(QAbstractButton* button);

} // namespace kn
