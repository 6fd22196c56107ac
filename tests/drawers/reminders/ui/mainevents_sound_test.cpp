// The reminder sound on a machine without a sound device: it plays nothing
// and reports nothing, and playing again while it plays is no error.
#include "drawers/reminders/ui/reminderssound.h"

#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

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

TEST(ReminderSound, PlaysTwiceWithoutADeviceAndWithoutError)
{
    ktest::TempDataDir dir;
    const QString file = dir.file(QStringLiteral("remind.wav"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(silentWav());
    f.close();

    kn::ReminderSoundPlayer player;
    player.play(file);
    player.play(file);
    ktest::settle();   // the media backend answers (no device, or playing)
    player.play(dir.file(QStringLiteral("missing.wav")));
    QCoreApplication::processEvents();
    EXPECT_EQ(player.playCount(), 3);
}

} // namespace
