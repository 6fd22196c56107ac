#include "drawers/reminders/ui/reminderssound.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace kn {

ReminderSoundPlayer::ReminderSoundPlayer(QObject* parent) : QObject(parent) {}

ReminderSoundPlayer::~ReminderSoundPlayer() = default;

void ReminderSoundPlayer::play(const QString& file)
{
    // Made at the first sound, so a run without reminders never opens the audio system.
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_output = new QAudioOutput(this);
        m_player->setAudioOutput(m_output);
    }
    ++m_plays;
    const QUrl source = QUrl::fromLocalFile(file);
    if (m_player->source() != source)
        m_player->setSource(source);
    else
        m_player->stop();
    m_player->play();
}

} // namespace kn
