// The reminder sound on a machine without a sound device (no sound server, or
// none the media backend can reach): the reminders fire as on any machine,
// the sound plays nothing, and the user is told nothing about it.
#include "drawers/reminders/reminders.h"
#include "drawers/reminders/ui/reminderssound.h"

#include "core/look/message.h"
#include "drawers/drawerfixture.h"
#include "platform/clockvalue.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QWidget>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace kn;
using ktest::q;

namespace {

// A quarter second of silence, 8 kHz mono 8 bit.
QByteArray silentWav()
{
    const quint32 samples = 2000;
    QByteArray w;
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); w.append(b, 4); };
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); w.append(b, 2); };
    w.append("RIFF");
    u32(36 + samples);
    w.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    w.append("data");
    u32(samples);
    w.append(QByteArray(int(samples), char(0x80)));
    return w;
}

// Runs events until the condition holds (or a minute passed, for a test that fails).
template<class F>
bool waitFor(F cond)
{
    QDeadlineTimer limit(60000);
    while (!cond() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return cond();
}

QStringList visibleWindows()
{
    QStringList titles;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            titles << QString::fromLatin1(w->metaObject()->className()) + q(": ") + w->windowTitle();
    return titles;
}

class ReminderSound : public ktest::DrawerFixture {
protected:
    void SetUp() override
    {
        DrawerFixture::SetUp();
        setMessageHook([this](const MessageRequest& r) {
            messages << r.caption + QLatin1Char('|') + r.text;
            return 1;
        });
        for (const QString& name : {q("remind.wav"), q("chime.wav")}) {
            QFile f(dir.file(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(silentWav());
        }
        ctx->settings.registry.playSound = dir.file(q("remind.wav"));
        reminders = std::make_unique<Reminders>(*ctx);
        ReminderActions a;
        a.playSound = [this](const QString& file) { sound.play(file); };
        a.popUpNote = [this](const ViewerBlock& b) { poppedUp << b.imageSysId; };
        reminders->setActions(a);
    }
    void TearDown() override
    {
        reminders.reset();
        setMessageHook({});
        DrawerFixture::TearDown();
    }

    // An appointment at the time that pops up and plays the sound.
    int32_t appointment(QTime time)
    {
        NotesRecord e;
        e.nDate = day(2024, 3, 13);
        e.nName = q("Dentist");
        e.time = clockFromTime(time);
        e.reminder = 1;
        e.popupNote = 1;
        e.playSound = 1;
        return addEntry(e);
    }
    void at(int h, int m) { clock.set(QDateTime(QDate(2024, 3, 13), QTime(h, m))); }

    // Whether the backend has answered the last start since `answers` was
    // cleared: the sound ended, or it cannot be loaded or played. Without a
    // sound server the sound plays to nowhere and ends, or fails, depending on
    // the media plugins installed.
    bool soundAnswered()
    {
        QMediaPlayer* player = sound.findChild<QMediaPlayer*>();
        if (!player)
            return false;
        const bool ended = player->mediaStatus() == QMediaPlayer::EndOfMedia;
        const bool failed = player->mediaStatus() == QMediaPlayer::InvalidMedia || player->error() != QMediaPlayer::NoError;
        if (!counting) {
            counting = true;
            QObject::connect(player, &QMediaPlayer::mediaStatusChanged, &sound, [this](QMediaPlayer::MediaStatus s) {
                if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                    ++answers;
            });
            QObject::connect(player, &QMediaPlayer::errorOccurred, &sound, [this] { ++answers; });
            return ended || failed;
        }
        return answers > 0;
    }

    ReminderSoundPlayer sound;
    int answers = 0;
    bool counting = false;
    std::unique_ptr<Reminders> reminders;
    QStringList messages;
    QList<int32_t> poppedUp;
};

TEST_F(ReminderSound, PlaysTwiceWithoutADeviceAndWithoutError)
{
    const int32_t first = appointment(QTime(10, 0));
    const int32_t second = appointment(QTime(10, 30));

    // The first reminder: its sound starts, and again 0.8 seconds later while
    // the backend may still be busy with the first start.
    at(10, 0);
    reminders->fullPass();
    clock.advanceMs(kReminderSoundPauseMs);
    ASSERT_NE(sound.findChild<QMediaPlayer*>(), nullptr) << "the sound did not start";
    EXPECT_EQ(sound.findChild<QMediaPlayer*>()->source(), QUrl::fromLocalFile(ctx->settings.registry.playSound));
    ASSERT_TRUE(waitFor([&] { return soundAnswered(); })) << "the sound neither ended nor failed";
    ktest::settle();
    answers = 0;

    // The second reminder fires and sounds as the first did. (Its sound is
    // another file, so the backend loads it anew and answers again: one that
    // failed answers a new start of the same file with nothing.)
    ctx->settings.registry.playSound = dir.file(q("chime.wav"));
    at(10, 30);
    reminders->fullPass();
    clock.advanceMs(kReminderSoundPauseMs);
    ASSERT_TRUE(waitFor([&] { return soundAnswered(); })) << "the second sound neither ended nor failed";
    ktest::settle();
    EXPECT_EQ(poppedUp, (QList<int32_t>{first, second}));
    EXPECT_EQ(sound.playCount(), 4);
    EXPECT_EQ(sound.findChild<QMediaPlayer*>()->source(), QUrl::fromLocalFile(dir.file(q("chime.wav"))));

    // Without a device (or with one) the user is told nothing.
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(visibleWindows(), QStringList());
}

} // namespace
