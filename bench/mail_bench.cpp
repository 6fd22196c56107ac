// E-mail with a large attachment: one message to one contact with a file of
// 1 GB attached (a sparse file made in the bench's temporary folder and
// removed after), sent through the "Sending Email" window offscreen to a mail
// server on loopback that takes the data and keeps none of it.
//
// - MailAttach1G: from the window's start to the message reported sent,
//   three rounds. Counters: growthMB, the process's peak memory beyond what
//   it held before a round, the most of the rounds (the first, which also
//   makes what the first send needs: the attachment is read as it goes out,
//   a chunk at a time); openMs, the window's opening and start, the longest;
//   holdMs, the longest the window's thread then spent in one pass of its
//   events while the message went out, the median of the rounds, and
//   holdCpuMs, the thread's own work in that pass (on a loaded machine a pass
//   also waits for the processor); sentMB, what the server was given.
// - MailAttach1GCancel: the same message stopped a second in by Cancel and
//   Yes to "The email is still being sent": cancelMs, from the press to the
//   window gone and the sender's thread ended, all on the window's thread.
#include "peakmemory.h"
#include "core/look/message.h"
#include "core/registry/context.h"
#include "core/settings/settings.h"
#include "core/startup/paths.h"
#include "core/startup/program.h"
#include "exchange/email/ui/emailwindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <vector>

using namespace kn;

namespace {

constexpr qint64 kAttachment = qint64(1) << 30;

// A mail server that speaks just enough SMTP for one client, counts each
// message's data (its end included) and prints the count.
const char* const kSink = R"PY(
import asyncio, sys

async def talk(reader, writer):
    def say(line):
        writer.write(line + b"\r\n")
    say(b"220 sink ready")
    while True:
        await writer.drain()
        line = await reader.readline()
        if not line:
            break
        word = line.strip().upper()[:4]
        if word == b"EHLO":
            say(b"250-sink")
            say(b"250 8BITMIME")
        elif word in (b"HELO", b"MAIL", b"RCPT", b"RSET", b"NOOP"):
            say(b"250 OK")
        elif word == b"DATA":
            say(b"354 go ahead")
            await writer.drain()
            count, tail = 0, b""
            while tail != b"\r\n.\r\n":
                chunk = await reader.read(1 << 20)
                if not chunk:
                    return
                count += len(chunk)
                tail = (tail + chunk)[-5:]
            print(count, flush=True)
            say(b"250 taken")
        elif word == b"QUIT":
            say(b"221 bye")
            await writer.drain()
            break
        else:
            say(b"500 what")
    writer.close()

async def main():
    server = await asyncio.start_server(talk, "127.0.0.1", 0)
    print("READY", server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()

asyncio.run(main())
)PY";

struct Sink {
    QProcess process;
    uint16_t port = 0;
    bool start()
    {
        process.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kSink)});
        if (!process.waitForStarted(10000))
            return false;
        QByteArray line;
        while (!line.contains('\n') && process.waitForReadyRead(20000))
            line += process.readAllStandardOutput();
        const QList<QByteArray> parts = line.trimmed().split(' ');
        port = parts.size() == 2 && parts[0] == "READY" ? uint16_t(parts[1].toUInt()) : 0;
        return port != 0;
    }
    // The bytes of the last message's data the server was given.
    qint64 taken()
    {
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        return lines.isEmpty() ? 0 : lines.last().trimmed().toLongLong();
    }
    ~Sink()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

// A program on an empty data folder, its settings pointed at the sink, and
// the 1 GB file to attach.
struct MailWorld {
    QTemporaryDir dir;
    std::unique_ptr<Program> program;
    Context* ctx = nullptr;
    QString attachment;
    Sink sink;
    bool ready = false;

    MailWorld()
    {
        qputenv("KESTRELON_MESSAGE_LOG", QFile::encodeName(dir.filePath(QStringLiteral("messages.log"))));
        appPaths().dataPath = dir.path();
        appPaths().iniPath = dir.filePath(QStringLiteral("Kestrelon.ini"));
        program = std::make_unique<Program>();
        if (!program->openData(dir.path()) || !sink.start())
            return;
        ctx = program->contexts().start();
        loadSettings(*ctx);
        RegistrySettings& r = ctx->settings.registry;
        r.myServer = QStringLiteral("127.0.0.1");
        r.myEmailPort = sink.port;
        r.myFrom = QStringLiteral("Office <office@example.com>");
        r.myHelo = QStringLiteral("desk.example.com");
        r.authUser.clear();
        attachment = dir.filePath(QStringLiteral("large.bin"));
        QFile f(attachment);
        ready = f.open(QIODevice::WriteOnly) && f.resize(kAttachment);   // sparse: no disk taken
    }
    ~MailWorld()
    {
        if (ctx)
            program->contexts().end(ctx);
        QFile::remove(attachment);
    }
    // The "Sending Email" window for one message to Ann with the attachment, started.
    QPointer<BulkEmailWindow> start()
    {
        ctx->email = EmailGroup{};
        ctx->email.to = QStringLiteral("Ann Lee <ann@example.com>");
        ctx->email.subject = QStringLiteral("The archive");
        ctx->email.messageText = QStringLiteral("Here it is.");
        ctx->email.attachment = attachment;
        QPointer<BulkEmailWindow> w = new BulkEmailWindow(*ctx, nullptr, ctx->email.to, {});
        w->start();
        return w;
    }
};

double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The longest pass of the window's events: how long it held the thread
// (ms), and of that the thread's own work (ms; the rest, on a loaded
// machine, is the time others' threads had the processor).
struct Passes {
    double hold = 0, cpu = 0;
    void pass()
    {
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        QCoreApplication::processEvents();
        hold = std::max(hold, double(t.nsecsElapsed()) / 1e6);
        cpu = std::max(cpu, threadCpuMs() - cpu0);
    }
};

void BM_MailAttach1G(benchmark::State& state)
{
    MailWorld world;
    if (!world.ready) {
        state.SkipWithError("the mail server or the attachment could not be made");
        return;
    }
    double opening = 0, growth = 0;
    std::vector<Passes> rounds;
    qint64 taken = 0;
    for (auto _ : state) {
        const PeakMemory peak;
        QElapsedTimer call;
        call.start();
        QPointer<BulkEmailWindow> w = world.start();
        opening = std::max(opening, double(call.nsecsElapsed()) / 1e6);
        Passes passes;
        while (w && !(w->run().finished() && w->run().queued() == 0)) {
            QThread::msleep(1);
            passes.pass();
        }
        passes.pass();
        rounds.push_back(passes);
        growth = std::max(growth, peak.moreMb());
        if (!w || !w->run().allSent() || w->run().transmissionsCompleted() != 1) {
            state.SkipWithError("the message was not sent");
            break;
        }
        state.PauseTiming();
        taken = world.sink.taken();
        delete w.data();
        state.ResumeTiming();
    }
    state.counters["growthMB"] = growth;
    // The round in the middle by its longest hold: one late wake-up of a
    // loaded machine does not move it.
    std::sort(rounds.begin(), rounds.end(), [](const Passes& a, const Passes& b) { return a.hold < b.hold; });
    const Passes middle = rounds.empty() ? Passes{} : rounds[rounds.size() / 2];
    state.counters["openMs"] = opening;
    state.counters["holdMs"] = middle.hold;
    state.counters["holdCpuMs"] = middle.cpu;
    state.counters["sentMB"] = double(taken) / (1024.0 * 1024.0);
}
BENCHMARK(BM_MailAttach1G)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MailAttach1GCancel(benchmark::State& state)
{
    MailWorld world;
    if (!world.ready) {
        state.SkipWithError("the mail server or the attachment could not be made");
        return;
    }
    setMessageHook([](const MessageRequest&) { return int(MessageButton::Yes); });
    double cancel = 0;
    Passes passes;
    for (auto _ : state) {
        QElapsedTimer opening;
        opening.start();
        QPointer<BulkEmailWindow> w = world.start();
        state.counters["openMs"] = double(opening.nsecsElapsed()) / 1e6;
        QElapsedTimer going;
        going.start();
        while (w && going.elapsed() < 1000) {
            QThread::msleep(1);
            passes.pass();
        }
        if (!w || w->run().queued() == 0) {
            state.SkipWithError("the message was not going out a second in");
            break;
        }
        QElapsedTimer call;
        call.start();
        w->findChild<QPushButton*>(QStringLiteral("CANCEL"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the window goes, and its sender
        cancel = double(call.nsecsElapsed()) / 1e6;
        if (w) {
            state.SkipWithError("the window stayed after Cancel and Yes");
            break;
        }
    }
    setMessageHook({});
    state.counters["cancelMs"] = cancel;
    state.counters["holdMs"] = passes.hold;
}
BENCHMARK(BM_MailAttach1GCancel)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
