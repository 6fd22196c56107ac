// How a transfer's end reads to the user: the server's own words for a
// refusal or a refused log-on, and a hint when a server may expect TLS from
// the start.
#include "exchange/email/smtpsender.h"
#include "support/testsupport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {
using ktest::q;
} // namespace

TEST(SmtpOutcome, RefusalsAndFailuresNameTheProblem)
{
    kn::SmtpSettings plain;
    plain.server = q("mail.example.com");
    plain.port = 2525;
    kn::SmtpSettings implicit = plain;
    implicit.tls = kn::SmtpTls::Implicit;
    struct Case {
        const char* name;
        CURLcode code;
        long reply;
        const char* detail;
        const char* serverReply;
        const kn::SmtpSettings* settings;
        kn::SmtpOutcome::Kind kind;
        const char* error;
        bool atGreeting = false;
    };
    const Case cases[] = {
        {"a refusal in the server's words", CURLE_SEND_ERROR, 550, "RCPT failed: 550", "550 5.1.1 No such user", &plain,
         kn::SmtpOutcome::Refused, "refused by the server: 550 5.1.1 No such user"},
        {"a refusal without words", CURLE_SEND_ERROR, 550, "RCPT failed: 550", "", &plain, kn::SmtpOutcome::Refused,
         "refused by the server: 550 (RCPT failed: 550)"},
        {"a refused log-on", CURLE_LOGIN_DENIED, 535, "Login denied", "535 5.7.8 Authentication credentials invalid", &plain,
         kn::SmtpOutcome::Fatal,
         "The mail server mail.example.com:2525 refused the user name or password (535 5.7.8 Authentication credentials invalid)."},
        {"silence, maybe TLS from the start", CURLE_OPERATION_TIMEDOUT, 0, "", "", &plain, kn::SmtpOutcome::Fatal,
         "The mail server mail.example.com:2525 did not answer in time. If it expects TLS from the start, choose \"TLS from the "
         "start\" as the connection security on the e-mail page."},
        {"silence with TLS from the start", CURLE_OPERATION_TIMEDOUT, 0, "", "", &implicit, kn::SmtpOutcome::Fatal,
         "The mail server mail.example.com:2525 did not answer in time."},
        {"silence after plain answers", CURLE_OPERATION_TIMEDOUT, 354, "", "354 End data with <CR><LF>.<CR><LF>", &plain,
         kn::SmtpOutcome::Fatal, "The mail server mail.example.com:2525 did not answer in time."},
        {"a refusal at the greeting", CURLE_WEIRD_SERVER_REPLY, 554, "Got unexpected smtp-server response: 554",
         "554 5.3.2 No SMTP service here", &plain, kn::SmtpOutcome::Fatal,
         "The mail server mail.example.com:2525 refused the connection: 554 5.3.2 No SMTP service here.", true},
        {"the session ended by the server", CURLE_SEND_ERROR, 421, "RCPT failed: 421", "421 4.7.0 Too many errors", &plain,
         kn::SmtpOutcome::Fatal, "The mail server mail.example.com:2525 closed the connection: 421 4.7.0 Too many errors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kn::SmtpOutcome o = kn::smtpOutcome(int(c.code), c.reply, q(c.detail), *c.settings, q(c.serverReply), c.atGreeting);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.error.toStdString(), c.error);
    }
}
