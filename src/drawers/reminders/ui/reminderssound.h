#pragma once
// The reminder sound: starts the user's sound file and returns at once. A
// machine without a sound device plays nothing and reports nothing.
#include <QObject>
#include <QString>

class QAudioOutput;
class QMediaPlayer;

namespace kn {

class ReminderSoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit ReminderSoundPlayer(QObject* parent = nullptr);
    ~ReminderSoundPlayer() override;

    // Starts the file from its beginning (again, when it is still playing).
    void play(const QString& file);
    int playCount() const { return m_plays; }

private:
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    int m_plays = 0;
};

} // namespace kn
