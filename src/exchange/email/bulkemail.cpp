#include "exchange/email/bulkemail.h"

#include "core/look/message.h"
#include "core/startup/program.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>

namespace kn {

QString visibleText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c.unicode() < 0x20)
            out += QChar(0x2400 + c.unicode());   // the control pictures: CR shows as U+240D
        else if (c.unicode() == 0x7F)
            out += QChar(0x2421);
        else
            out += c;
    }
    return out;
}

std::function<void(SmtpSettings&)>& smtpSettingsAdjuster()
{
    static std::function<void(SmtpSettings&)> adjuster;
    return adjuster;
}

SmtpSettings smtpSettingsOf(const Context& ctx)
{
    const RegistrySettings& r = ctx.settings.registry;
    SmtpSettings s;
    s.server = r.myServer.trimmed();
    s.port = r.myEmailPort;
    s.helo = r.myHelo.trimmed();
    const bool userSet = !r.authUser.trimmed().isEmpty();
    switch (r.smtpSecurity) {
    case 1: s.tls = SmtpTls::StartTls; break;
    case 2: s.tls = SmtpTls::Implicit; break;
    case 3: s.tls = SmtpTls::Off; break;
    default:
        // TLS from the start on 465; elsewhere STARTTLS when offered, and
        // required with a user name (a plain relay without log-on still works).
        s.tls = r.myEmailPort == 465 ? SmtpTls::Implicit : userSet ? SmtpTls::StartTls : SmtpTls::StartTlsIfOffered;
        break;
    }
    s.caFile = r.smtpCaFile.trimmed();
    s.trustedCertificate = r.smtpCertificate.trimmed();
    if (userSet && !r.authPassword.trimmed().isEmpty()) {
        s.user = r.authUser.trimmed();
        s.password = r.authPassword.trimmed();
    }
    if (smtpSettingsAdjuster())
        smtpSettingsAdjuster()(s);
    return s;
}

ContactRecipient contactRecipient(const NotesRecord& e)
{
    const QString mail = e.eMail.trimmed();
    const Recipient r = recipientOf(e.firstName, e.lastName, e.eMail);
    if (!mail.isEmpty() && parseMailbox(r.toText))
        return {r.toText.left(kBodyLimit), true};
    const QString who = QString(e.firstName.trimmed() + QLatin1Char(' ') + e.lastName.trimmed()).trimmed();
    const QString name = who.isEmpty() ? e.nName.trimmed() : who;
    if (mail.isEmpty())
        return {name + QStringLiteral(": no e-mail address"), false};
    return {name + QStringLiteral(": not a valid e-mail address (") + mail + QLatin1Char(')'), false};
}

QString sendWindowTo(Context& ctx, const EmailTags& tags, const QString& recipient)
{
    const int tagged = tags.count ? tags.count() : 0;
    if (tagged >= 2 || (tagged == 1 && !tags.ids))
        return QStringLiteral("Tagged list of ") + QString::number(tagged) + QStringLiteral(" EMail Addresses");
    if (tagged == 1) {
        // The mail goes to the tagged contact, not to the entry handed over.
        if (const std::vector<int32_t> ids = tags.ids(); ids.size() == 1) {
            Cursor<NotesRecord> c(ctx.program().storage(), NotesRecord::def(), QStringLiteral("Notes"));
            c.rec().sysId = ids.front();
            if (c.fetch(SysIdKey) == DbOk)
                return visibleText(contactRecipient(c.rec()).line);
        }
        return QStringLiteral("Tagged list of 1 EMail Addresses");
    }
    return recipient.trimmed().left(500);
}

BulkEmailRun::BulkEmailRun(Context& ctx, EmailTags tags, std::optional<QString> handedOver, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_tags(std::move(tags)), m_handedOver(std::move(handedOver)),
      m_view(ctx.program().storage(), NotesRecord::def(), QStringLiteral("Notes"))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BulkEmailRun::tick);
}

BulkEmailRun::~BulkEmailRun()
{
    m_timer.stop();
    m_sender.reset();
}

BulkEmailRun::Built BulkEmailRun::buildFor(const QString& firstName, const QString& lastName, const QString& eMail) const
{
    const Recipient r = recipientOf(firstName, lastName, eMail);
    Built b;
    b.shownTo = r.toText.left(kBodyLimit);
    b.greeting = r.greeting;
    if (!eMail.trimmed().isEmpty())
        b.to = parseMailbox(r.toText);
    return b;
}

BulkEmailRun::Built BulkEmailRun::buildHandedOver() const
{
    Built b;
    b.shownTo = m_handedOver->trimmed();
    b.to = parseMailbox(b.shownTo);
    if (b.to && !b.to->name.trimmed().isEmpty())
        b.greeting = b.to->name.simplified() + QLatin1Char(',');
    return b;
}

BulkEmailRun::Start BulkEmailRun::prepare()
{
    m_begin = m_ctx.program().clock().now();
    const int tagCount = m_tags.count ? m_tags.count() : 0;
    if (tagCount == 0) {
        if (m_ctx.email.to.trimmed().isEmpty()) {
            myMessage(QStringLiteral("No EMail tags found!  Aborting..."), QString(), QStringLiteral("Information"));
            m_pauseEnabled = false;
            m_cancelText = QStringLiteral("&Close");
            emit closeRequested();
            return Start::Nothing;
        }
        m_single = true;
        m_addressesTagged = 1;
        m_leftToQueue = 1;
    }

    // What every message needs: the settings, a sender address, readable attachments.
    const SmtpSettings settings = smtpSettingsOf(m_ctx);
    // A user name set without its password still rules out an unencrypted connection.
    SmtpSettings checked = settings;
    if (checked.user.isEmpty())
        checked.user = m_ctx.settings.registry.authUser.trimmed();
    QString problem = SmtpSender::settingsProblem(checked);
    if (problem.isEmpty()) {
        const auto from = parseMailbox(m_ctx.settings.registry.myFrom);
        if (!from)
            problem = QStringLiteral("The sender address (From) in the e-mail settings is not a valid e-mail address: ")
                + m_ctx.settings.registry.myFrom.trimmed();
        else
            m_from = *from;
    }
    if (problem.isEmpty()) {
        m_attachments = splitAttachmentList(m_ctx.email.attachment);
        for (const QString& f : m_attachments) {
            const QFileInfo fi(f);
            if (!fi.isFile() || !fi.isReadable()) {
                problem = QStringLiteral("The attachment could not be read: ") + f;
                break;
            }
        }
    }
    if (problem.isEmpty())
        if (const QString e = SmtpSender::initialisationError(); !e.isEmpty())
            problem = QStringLiteral("The internal Email application fail to initialize please contact customer support||") + e;
    if (!problem.isEmpty()) {
        m_fatal = problem;
        myMessage(problem, QStringLiteral("Mail Error"), QStringLiteral("Exclamation"));
        m_finished = true;
        m_paused = true;
        m_pauseEnabled = false;
        m_cancelText = QStringLiteral("&Close");
        m_currentTo.clear();
        emit changed();
        return Start::Stopped;
    }

    m_sender = std::make_unique<SmtpSender>(settings);
    connect(m_sender.get(), &SmtpSender::messageSent, this, &BulkEmailRun::onSent);
    connect(m_sender.get(), &SmtpSender::messageRefused, this, &BulkEmailRun::onRefused);
    connect(m_sender.get(), &SmtpSender::notRead, this, &BulkEmailRun::onNotRead);
    connect(m_sender.get(), &SmtpSender::failed, this, &BulkEmailRun::onFailed);
    connect(m_sender.get(), &SmtpSender::dropped, this, &BulkEmailRun::onDropped);
    connect(m_sender.get(), &SmtpSender::progressed, this, &BulkEmailRun::changed);

    m_view.set(SysIdKey);
    m_signature = readSignature(m_ctx.email.signature, &m_signatureLoaded);
    if (!m_single && !m_tags.after) {
        // Without the tags' own walk: the ids tagged now, ascending.
        std::vector<int32_t> ids = m_tags.ids ? m_tags.ids() : std::vector<int32_t>{};
        m_tags.after = [ids = std::move(ids)](int32_t id) {
            const auto it = std::upper_bound(ids.begin(), ids.end(), id);
            return it == ids.end() ? 0 : *it;
        };
    }

    if (m_single) {
        if (m_handedOver)
            m_singleMessage = buildHandedOver();
        else {
            const NotesRecord& e = m_currentEntry ? *m_currentEntry : m_ctx.cursors().notes.rec();
            m_singleMessage = buildFor(e.firstName, e.lastName, e.eMail);
        }
        m_currentTo = m_singleMessage->shownTo;
    } else {
        m_addressesTagged = tagCount;
        m_leftToQueue = tagCount;
    }
    m_runSize = m_single ? 1 : tagCount;
    m_timer.start(m_interval);
    emit changed();
    return Start::Sending;
}

void BulkEmailRun::noteTime()
{
    m_elapsed = m_begin.secsTo(m_ctx.program().clock().now());
}

void BulkEmailRun::tick()
{
    m_timer.stop();
    if (m_listingRest) {
        listRest();
        emit changed();
        if (m_listingRest)
            m_timer.start(0);
        return;
    }
    if (!m_finished)
        noteTime();
    if (!m_paused && !m_finished && m_sender && m_sender->queued() < kMaxQueued && queuedBytes() < kMaxQueuedBytes)
        queueNext();
    emit changed();
    if (m_walking) {
        // A slice of the list went by without a contact to mail: the next at once.
        m_walking = false;
        m_timer.start(0);
        return;
    }
    if (!m_finished || (m_sender && m_sender->queued() > 0))
        m_timer.start(m_interval);
}

qint64 BulkEmailRun::queuedBytes() const
{
    qint64 bytes = 0;
    for (const auto& [number, m] : m_inFlight)
        bytes += m.bytes;
    return bytes;
}

void BulkEmailRun::markListDone()
{
    m_pauseText = QStringLiteral("Done");
    m_pauseEnabled = false;
    m_cancelText = QStringLiteral("&Close");
    m_paused = true;
    m_finished = true;
}

void BulkEmailRun::queueNext()
{
    if (m_single) {
        const Built b = *m_singleMessage;
        m_singleQueued = true;
        sendStep(b);   // counts the message as queued only when it was
        markListDone();
        checkAllDone();
        return;
    }
    m_ready.reset();
    nextTagged();
    if (m_ready && !m_finished) {
        const Built b = *m_ready;
        m_ready.reset();
        sendStep(b);
    }
}

const NotesRecord* BulkEmailRun::nextTaggedContact(const QElapsedTimer& slice, bool* later)
{
    *later = false;
    // Each step asks the tags as they are now for the next id after the
    // last one read; a contact is read by its id, not found by walking every
    // entry before it, which held the window for a minute in a world of a
    // million entries.
    while (!m_viewDone) {
        if (slice.elapsed() >= kSliceMs) {
            *later = true;
            return nullptr;
        }
        const int32_t id = m_tags.after(m_reachedId);
        if (id <= m_reachedId)
            break;   // no tagged id after it
        m_reachedId = id;
        if (m_tags.isTagged && !m_tags.isTagged(id))
            continue;   // untagged since the run began
        m_view.rec().sysId = id;
        if (m_view.fetch(SysIdKey) == DbOk)
            return &m_view.rec();
    }
    m_viewDone = true;
    return nullptr;
}

void BulkEmailRun::nextTagged()
{
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        bool later = false;
        const NotesRecord* contact = nextTaggedContact(slice, &later);
        if (later) {
            m_walking = true;
            return;
        }
        if (!contact) {
            settleCounts();
            markListDone();
            checkAllDone();
            return;
        }
        const NotesRecord& e = *contact;
        const Built b = buildFor(e.firstName, e.lastName, e.eMail);
        if (!b.to) {
            addNotSent(contactRecipient(e).line);
            // Off the window's counters, but not sent all the same.
            m_leftToQueue = std::max(0, m_leftToQueue - 1);
            m_addressesTagged = std::max(m_metUsable, m_addressesTagged - 1);
            ++m_skipped;
            ++m_dealt;
            continue;
        }
        // One flagged since the run began, beyond the count it started with,
        // is a recipient too.
        if (++m_metUsable > m_addressesTagged)
            m_addressesTagged = m_metUsable;
        m_currentTo = b.shownTo;
        m_ready = b;
        m_ready->sysId = e.sysId;
        return;
    }
}

void BulkEmailRun::settleCounts()
{
    // Contacts untagged ahead of the walk, or flagged behind it, left the
    // counts of the start: now they are what the walk met.
    m_addressesTagged = m_metUsable;
    m_leftToQueue = 0;
    m_runSize = m_metUsable + m_skipped;
}

bool BulkEmailRun::sendStep(const Built& built)
{
    if (!built.to) {
        addNotSent(built.shownTo + QStringLiteral(": not a valid e-mail address"));
        ++m_failedCount;
        ++m_dealt;
        m_leftToQueue = std::max(0, m_leftToQueue - 1);
        return false;
    }
    OutgoingMail mail;
    mail.from = m_from;
    mail.to = *built.to;
    mail.subject = m_ctx.email.subject.trimmed();
    mail.body = buildBody(built.greeting, m_ctx.email.messageText, m_signature, m_signatureLoaded);
    mail.attachments = m_attachments;
    mail.date = m_ctx.program().clock().now();
    MimeMessage mime;
    QString error;
    if (!buildMimeMessage(mail, &mime, &error)) {
        attachmentError(built.shownTo, error);
        m_leftToQueue = std::max(0, m_leftToQueue - 1);
        return false;
    }
    const int number = m_nextNumber++;
    m_inFlight[number] = {built.shownTo, built.sysId, mime.size()};
    m_currentTo = built.shownTo;
    m_sender->send({number, m_from.address, built.to->address, built.shownTo, std::move(mime)});
    noteTime();
    ++m_totalQueued;
    m_leftToQueue = std::max(0, m_leftToQueue - 1);
    if (m_single) {
        m_totalQueued = 1;
        m_leftToQueue = 0;
    }
    return true;
}

void BulkEmailRun::attachmentError(const QString& shownTo, const QString& error)
{
    // Shown once: an attachment gone during the run fails every message
    // after it, and a box per contact left held the window box after box.
    if (!m_buildErrorShown)
        myMessage(QStringLiteral("Send Mail Error  ") + error, QStringLiteral("Mail Error"), QStringLiteral("Exclamation"));
    m_buildErrorShown = true;
    addNotSent(shownTo + QStringLiteral(": ") + error);
    ++m_failedCount;
    ++m_dealt;
}

void BulkEmailRun::onNotRead(int number, const QString& error)
{
    const QString shownTo = m_inFlight[number].shownTo;
    m_inFlight.erase(number);
    attachmentError(shownTo, error);
    checkAllDone();
    emit changed();
}

void BulkEmailRun::onSent(int number)
{
    // Mailed: off the list of those still to mail, so a second Send after a
    // stopped run cannot mail this contact twice.
    if (const int32_t id = m_inFlight[number].sysId; id != 0 && m_tags.clearTag)
        m_tags.clearTag(id);
    m_inFlight.erase(number);
    ++m_completed;
    ++m_dealt;
    checkAllDone();
    if (m_stopped)
        showStopped();
    emit changed();
}

// The stopped run's line: the contacts tagged at the start, as mailed and not.
void BulkEmailRun::showStopped()
{
    const int tagged = m_single ? 1 : m_addressesTagged + m_skipped;
    m_currentTo = QStringLiteral("Sending stopped: %1 sent, %2 not sent").arg(m_completed).arg(tagged - m_completed);
}

void BulkEmailRun::onRefused(int number, const QString& error)
{
    addNotSent(m_inFlight[number].shownTo + QStringLiteral(": ") + error);
    m_inFlight.erase(number);
    ++m_failedCount;
    ++m_dealt;
    checkAllDone();
    emit changed();
}

void BulkEmailRun::onFailed(int number, const QString& error)
{
    m_fatal = error;
    addNotSent(m_inFlight[number].shownTo + QStringLiteral(": not sent"));
    m_inFlight.erase(number);
    ++m_failedCount;
    // Nothing more is built: the rest of the list is left unsent, and named
    // under Not sent after the messages still queued.
    if (!m_finished)
        markListDone();
    if (!m_single && !m_viewDone) {
        m_listingRest = true;
        m_timer.start(0);
    }
    m_stopped = true;
    showStopped();
    emit changed();
    if (const auto cert = m_sender ? m_sender->untrustedCertificate() : std::nullopt) {
        askToTrust(error, *cert);
        return;
    }
    myMessage(error, QStringLiteral("Mail Error"), QStringLiteral("Exclamation"));
}

QString certificateQuestion(const QString& error, const ServerCertificate& c)
{
    auto when = [](const QDateTime& t) {
        return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" UTC") : QStringLiteral("unknown");
    };
    QString q = error + QStringLiteral("||Subject: ") + c.subject + QStringLiteral("|Issuer: ") + c.issuer
        + QStringLiteral("|Valid from: ") + when(c.validFrom) + QStringLiteral("|Valid until: ") + when(c.validTo);
    if (!c.trustedBefore.isEmpty())
        q += QStringLiteral("||SHA-256 fingerprint trusted before:|") + c.trustedBefore
            + QStringLiteral("|SHA-256 fingerprint presented now:|") + c.fingerprint;
    else
        q += QStringLiteral("||SHA-256 fingerprint:|") + c.fingerprint;
    q += QStringLiteral("||Trust this one certificate for sending mail? Answer Yes only when the fingerprint matches the one "
                        "your mail server's administrator gave you.");
    return q;
}

void BulkEmailRun::askToTrust(const QString& error, const ServerCertificate& cert)
{
    const int answer = myMessage(certificateQuestion(error, cert), QStringLiteral("Untrusted certificate"), QStringLiteral("Question"),
                                 MessageButton::Yes | MessageButton::No, MessageButton::No);
    if (answer != MessageButton::Yes || cert.fingerprint.isEmpty())
        return;
    // Trusted for later runs: the settings keep this certificate's fingerprint.
    m_ctx.settings.registry.smtpCertificate = cert.fingerprint;
    if (!saveSettings(m_ctx).ok)
        return;
    m_certificateTrusted = true;
    m_currentTo = QStringLiteral("Certificate trusted: press Send again");
    emit changed();
}

void BulkEmailRun::addNotSent(const QString& line) { m_notSent << visibleText(line); }

void BulkEmailRun::onDropped(int number)
{
    addNotSent(m_inFlight[number].shownTo + QStringLiteral(": not sent"));
    m_inFlight.erase(number);
    ++m_failedCount;
    emit changed();
}

void BulkEmailRun::checkAllDone()
{
    if (m_allSent || !m_fatal.isEmpty())
        return;
    const int target = m_single ? 1 : m_addressesTagged;
    if (m_completed + m_failedCount < target || (m_single && !m_singleQueued))
        return;
    if (!m_single && !m_finished)
        return;   // more tagged contacts to come
    m_allSent = true;
    // Contacts skipped for their address count as not sent here: sent and not
    // sent add up to the contacts tagged when the run began.
    const int notSent = m_failedCount + m_skipped;
    m_currentTo = notSent == 0 ? QStringLiteral("All Messages Sent!")
                               : QStringLiteral("Finished: %1 sent, %2 not sent").arg(m_completed).arg(notSent);
    m_cancelText = QStringLiteral("Close");
    m_finished = true;
    m_pauseVisible = false;
    noteTime();
    m_end = m_ctx.program().clock().now();
}

void BulkEmailRun::togglePause()
{
    if (!m_pauseEnabled)
        return;
    m_paused = !m_paused;
    m_pauseText = m_paused ? QStringLiteral("Re-Start") : QStringLiteral("&Pause");
    emit changed();
}

bool BulkEmailRun::stillSending() const
{
    if (!m_fatal.isEmpty())
        return false;
    if (m_sender && m_sender->queued() > 0)
        return true;
    if (m_single)
        return !m_singleQueued && m_sender;
    // The walk goes on: a contact may still be flagged ahead of it.
    return m_sender && !m_finished;
}

QString BulkEmailRun::closeQuestion() const
{
    QString q = QStringLiteral("The email is still being sent.|Are you sure you want to quit?");
    const int total = m_single ? 1 : m_addressesTagged;
    q += QStringLiteral("||") + QString::number(m_completed) + QStringLiteral(" of ") + QString::number(total)
        + QStringLiteral(" messages have been sent.");
    QStringList waiting;
    for (const auto& [number, m] : m_inFlight)
        waiting << m.shownTo;
    if (!waiting.isEmpty())
        q += QStringLiteral("|Not sent if you quit now: ") + waiting.join(QStringLiteral("; "));
    const int notReached = m_single ? 0 : std::max(0, m_leftToQueue);
    if (notReached > 0)
        q += QStringLiteral("|Tagged contacts not yet reached: ") + QString::number(notReached);
    return q;
}

void BulkEmailRun::stop()
{
    m_timer.stop();
    if (!m_finished)
        markListDone();
    if (m_sender)
        m_sender->stop();
}

void BulkEmailRun::listRest()
{
    QElapsedTimer slice;
    slice.start();
    for (;;) {
        bool later = false;
        const NotesRecord* e = nextTaggedContact(slice, &later);
        if (later)
            return;   // the window stays responsive however long the list
        if (!e) {
            m_listingRest = false;
            return;
        }
        const ContactRecipient r = contactRecipient(*e);
        addNotSent(r.usable ? r.line + QStringLiteral(": not sent") : r.line);
    }
}

int BulkEmailRun::progressPercent() const
{
    if (m_runSize <= 0)
        return 0;
    const double share = m_sender && m_dealt < m_runSize ? m_sender->currentShare() : 0;
    const int now = std::min(100, int((m_dealt + share) * 100 / m_runSize));
    // A message reported sent after the next one began does not take the bar back.
    m_progressShown = std::max(m_progressShown, now);
    return m_progressShown;
}

} // namespace kn
