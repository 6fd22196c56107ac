#pragma once
// The bulk sender's work without its window: one personalised message for
// every contact tagged in the main window's list (tagged mode), or one message
// to the contact the send window was opened for (single mode). Messages are
// built one per tick of a timer while fewer than 20 wait to go out, so a long
// list never fills memory; an SmtpSender sends them on its own thread.
// Tagged mode walks the tags in id order as they are at each step, each
// contact read by its id, so the window is never held for the entries
// between two tagged contacts: a contact flagged during the run ahead of its
// place is mailed, one unflagged ahead of it is passed over.
//
// Contacts without a usable address, recipients the server refuses and
// messages a failed connection left unsent are reported in notSent(), never
// counted as sent; the closing summary's sent and not-sent numbers add up to
// the tagged contacts the run reached. A tagged contact whose message the server
// accepted loses its tag at once, so after a stopped run the tags left are
// the contacts that did not get the mail, and sending again reaches only them.
// A run that stops on a failed connection lists every contact it did not
// mail, those it had not reached yet among them.
//
// The progress is the share of the run's messages (one per contact tagged at
// the start, or the single one) dealt with: sent, refused by the server, or
// not sendable for its address; the message going out counts by its bytes
// sent. So the bar only moves forward, however the queue fills, and a run
// that ended with refusals still ends at 100%.
#include "core/registry/context.h"
#include "exchange/email/mailmessage.h"
#include "exchange/email/smtpsender.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kn {

// The main window's tags as the e-mail windows see them.
struct EmailTags {
    std::function<int()> count;
    std::function<bool(int32_t)> isTagged;
    std::function<void()> freeTags;
    // One contact's tag goes (the server accepted its message); empty: the
    // tags stay until the send window closes.
    std::function<void(int32_t)> clearTag;
    // The tagged ids, ascending. Empty: the send window cannot name the one
    // tagged contact.
    std::function<std::vector<int32_t>()> ids;
    // The lowest tagged id above the one given (0: none), the tags as they
    // are now: the bulk sender's walk. Empty: it walks the ids tagged when
    // it began, passing over those untagged since.
    std::function<int32_t(int32_t)> after;
};

// A contact as the mail windows name it: its address line ("Ann Lee
// <ann@example.com>") when it has a usable address, otherwise the reason its
// message is not sent ("Ann Lee: no e-mail address").
struct ContactRecipient {
    QString line;
    bool usable = false;
};
ContactRecipient contactRecipient(const NotesRecord& e);

// The send window's To field: "Tagged list of <n> EMail Addresses" with two
// or more contacts tagged; with one, that contact (the mail goes to it,
// whichever entry the caller handed over); with none, the recipient handed over.
QString sendWindowTo(Context& ctx, const EmailTags& tags, const QString& recipient);

// Lets tests shorten the time-out; empty in the program.
std::function<void(SmtpSettings&)>& smtpSettingsAdjuster();

// The SMTP settings of a context: server, port, HELO, encryption, trusted
// certificate and CA file, user and, with both a user and a password, the
// password of this run.
SmtpSettings smtpSettingsOf(const Context& ctx);

inline constexpr int kMaxQueued = 20;
// A queued message goes out whole, Pause or not (its attachments are read as
// it goes): another message is queued only while those queued come to less
// than this on the wire, so that Pause holds a run with a large attachment
// after one message more, not kMaxQueued of them.
inline constexpr qint64 kMaxQueuedBytes = 16 << 20;
inline constexpr int kTickMilliseconds = 250;
// Reading tagged contacts that get no message (no address, untagged since)
// stops after this long in one turn of the window's events; the next turn
// goes on at once.
inline constexpr int kSliceMs = 20;

class BulkEmailRun final : public QObject {
    Q_OBJECT
public:
    // handedOver: the recipient text a window on its own context passed (used
    // in single mode in place of the context's current entry); nullopt when
    // the send window runs on the main window's context.
    BulkEmailRun(Context& ctx, EmailTags tags, std::optional<QString> handedOver, QObject* parent = nullptr);
    ~BulkEmailRun() override;

    enum class Start {
        Sending,    // the timer runs
        Nothing,    // nothing to send; the message was shown and the window closes
        Stopped,    // a problem was shown; nothing is sent, the window stays
    };
    // BulkEmail:Prepare.
    Start prepare();
    // One timer step; the run's own timer calls it.
    void tick();
    void setTickInterval(int ms) { m_interval = ms; }
    // Single mode: the entry the message goes to, when the send window took it
    // at its opening (its caller's list may select another one meanwhile).
    void setCurrentEntry(const NotesRecord& e) { m_currentEntry = e; }

    // Pause / Re-Start.
    void togglePause();

    // Whether closing now would leave messages unsent (the close question).
    bool stillSending() const;
    QString closeQuestion() const;
    // Stops sending: nothing more is built and what waits is dropped.
    void stop();

    bool singleMode() const { return m_single; }
    bool paused() const { return m_paused; }
    bool finished() const { return m_finished; }
    bool allSent() const { return m_allSent; }
    int addressesTagged() const { return m_addressesTagged; }
    int leftToQueue() const { return m_leftToQueue; }
    int totalQueued() const { return m_totalQueued; }
    int transmissionsCompleted() const { return m_completed; }
    int queued() const { return m_sender ? m_sender->queued() : 0; }
    // The sender, once prepare() made it.
    const SmtpSender* sender() const { return m_sender.get(); }
    QDateTime beginTime() const { return m_begin; }
    qint64 elapsedSeconds() const { return m_elapsed; }
    QDateTime endTime() const { return m_end; }
    // What the window shows: the current recipient or the end, and its buttons.
    QString currentTo() const { return m_currentTo; }
    QString pauseText() const { return m_pauseText; }
    bool pauseEnabled() const { return m_pauseEnabled; }
    bool pauseVisible() const { return m_pauseVisible; }
    QString cancelText() const { return m_cancelText; }
    int progressPercent() const;
    // One line per message that did not go out: who, and why. Control
    // characters show as their visible pictures (a CR as U+240D).
    QStringList notSent() const { return m_notSent; }
    // The error that stopped sending (connection, log-on, encryption).
    QString fatalError() const { return m_fatal; }
    // After that error, the contacts not reached are still being listed.
    bool listingNotSent() const { return m_listingRest; }
    // The user trusted the server's certificate after this run stopped on it.
    bool certificateTrusted() const { return m_certificateTrusted; }

signals:
    void changed();
    // Prepare found nothing to send: the window closes.
    void closeRequested();

private:
    struct Built {
        int32_t sysId = 0;   // the tagged contact; 0 in single mode
        QString shownTo;
        std::optional<MailAddress> to;
        QString greeting;
    };
    void queueNext();
    void nextTagged();
    Built buildFor(const QString& firstName, const QString& lastName, const QString& eMail) const;
    Built buildHandedOver() const;
    // Queues the message; false when it could not be built (reported not sent).
    bool sendStep(const Built& built);
    void addNotSent(const QString& line);
    void onSent(int number);
    void onRefused(int number, const QString& error);
    void onNotRead(int number, const QString& error);
    // A message whose attachment could not be read: not sent, the cause shown once.
    void attachmentError(const QString& shownTo, const QString& error);
    void onFailed(int number, const QString& error);
    void onDropped(int number);
    void checkAllDone();
    void showStopped();
    void askToTrust(const QString& error, const ServerCertificate& cert);
    void markListDone();
    void noteTime();
    // After a failed connection: the tagged contacts the run had not reached
    // go on the not-sent list, a slice of the view per timer step.
    void listRest();
    // The next contact of the run still tagged, in id order: null at the end
    // of the list, or with *later set once the slice has run its time.
    const NotesRecord* nextTaggedContact(const QElapsedTimer& slice, bool* later);
    // The walk is over: the counters become what it met.
    void settleCounts();

    Context& m_ctx;
    EmailTags m_tags;
    std::optional<QString> m_handedOver;
    std::optional<NotesRecord> m_currentEntry;
    std::unique_ptr<SmtpSender> m_sender;
    Cursor<NotesRecord> m_view;        // a tagged contact, read by its id
    int32_t m_reachedId = 0;            // the walk's place: the tagged id read last
    int m_metUsable = 0;                // tagged contacts met with a usable address
    bool m_walking = false;             // a slice ended before a contact to mail was found
    QTimer m_timer;
    int m_interval = kTickMilliseconds;

    MailAddress m_from;
    QStringList m_attachments;
    QString m_signature;
    bool m_signatureLoaded = false;
    std::optional<Built> m_singleMessage;
    std::optional<Built> m_ready;

    bool m_single = false;
    bool m_paused = false;
    bool m_finished = false;
    bool m_allSent = false;
    bool m_singleQueued = false;
    int m_addressesTagged = 0;
    int m_leftToQueue = 0;
    int m_totalQueued = 0;
    int m_completed = 0;
    int m_failedCount = 0;
    int m_skipped = 0;          // tagged contacts without a usable address
    int m_runSize = 0;          // the messages of the run: the contacts tagged at the start, then those met
    int m_dealt = 0;            // of them sent, refused or not sendable
    mutable int m_progressShown = 0;
    bool m_viewDone = false;    // the tagged contacts were all read
    bool m_listingRest = false;
    int m_nextNumber = 1;
    QDateTime m_begin, m_end;
    qint64 m_elapsed = 0;
    QString m_currentTo;
    QString m_pauseText = QStringLiteral("&Pause");
    bool m_pauseEnabled = true;
    bool m_pauseVisible = true;
    QString m_cancelText = QStringLiteral("&Cancel");
    struct InFlight {
        QString shownTo;
        int32_t sysId = 0;
        qint64 bytes = 0;    // the message's size on the wire
    };
    qint64 queuedBytes() const;
    std::map<int, InFlight> m_inFlight;   // by message number
    bool m_stopped = false;               // a failed connection ended the run
    bool m_buildErrorShown = false;       // a message that could not be built was shown
    QStringList m_notSent;
    QString m_fatal;
    bool m_certificateTrusted = false;
};

// The text with every control character shown as its visible picture.
QString visibleText(const QString& text);

// The question shown for a server certificate that is not trusted: the
// problem, subject, issuer, dates and fingerprint (both, when it changed).
QString certificateQuestion(const QString& error, const ServerCertificate& cert);

} // namespace kn
