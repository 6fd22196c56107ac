#!/usr/bin/python3
"""A real SMTP server on loopback for the e-mail tests (aiosmtpd).

Usage: smtpserver.py OUTDIR [--starttls CERT KEY] [--implicit-tls CERT KEY]
                            [--auth USER PASSWORD] [--auth-in-clear] [--refuse WORD]
                            [--drop-at-data N] [--data-delay SECONDS]
                            [--greeting LINE] [--reply-after FILE]
                            [--read-data-after FILE] [--no-size-limit]
Prints "READY <port>" once it listens on 127.0.0.1. Every message it takes is
written to OUTDIR/NNNN.json (envelope, headers decoded, text, attachments);
every AUTH attempt is logged to OUTDIR/auth.log with whether TLS was on.
--drop-at-data N closes the connection, without an answer, at the Nth DATA
command the server is given (counted over all connections).
--data-delay SECONDS waits that long before it answers each message's data,
as a slow server does, so that messages queue up behind the one going out.
--greeting LINE greets each connection with LINE (say "554 No service")
instead of taking mail: QUIT is answered 221, any other command 503. Each
connection is logged to OUTDIR/connections.log.
--reply-after FILE holds the answer to each message's data until FILE exists,
so that a test decides when the client hears that its message was taken.
--read-data-after FILE reads no message data until FILE exists: the client's
sending stalls once the connection's buffers are full. DATA is answered 354 at
once.
--no-size-limit takes messages of any size (aiosmtpd's own limit is 32 MB).
"""
import asyncio, base64, email, email.header, email.policy, json, os, ssl, sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

args = sys.argv[1:]
outdir = args.pop(0)
tls_cert = tls_key = None
implicit = False
auth = None
auth_in_clear = False
refuse = None
drop_at_data = 0
data_delay = 0.0
greeting = None
reply_after = None
read_data_after = None
size_limit = 33554432
while args:
    a = args.pop(0)
    if a in ("--starttls", "--implicit-tls"):
        tls_cert, tls_key = args.pop(0), args.pop(0)
        implicit = a == "--implicit-tls"
    elif a == "--auth":
        auth = (args.pop(0), args.pop(0))
    elif a == "--auth-in-clear":
        auth_in_clear = True
    elif a == "--refuse":
        refuse = args.pop(0)
    elif a == "--drop-at-data":
        drop_at_data = int(args.pop(0))
    elif a == "--data-delay":
        data_delay = float(args.pop(0))
    elif a == "--greeting":
        greeting = args.pop(0)
    elif a == "--reply-after":
        reply_after = args.pop(0)
    elif a == "--read-data-after":
        read_data_after = args.pop(0)
    elif a == "--no-size-limit":
        size_limit = None

counter = [0]
data_commands = [0]


async def wait_for_file(path):
    while not os.path.exists(path):
        await asyncio.sleep(0.01)


def log_auth(line):
    with open(os.path.join(outdir, "auth.log"), "a") as f:
        f.write(line + "\n")


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if refuse and refuse in address:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if data_delay:
            await asyncio.sleep(data_delay)
        counter[0] += 1
        if reply_after:
            await wait_for_file(reply_after)
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        text = None
        attachments = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                attachments.append({"filename": part.get_filename(),
                                    "data": base64.b64encode(part.get_payload(decode=True)).decode()})
            elif text is None and part.get_content_type() == "text/plain":
                text = part.get_content().replace("\r\n", "\n")
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(msg["From"]),
            "to": str(msg["To"]),
            "subject": str(msg["Subject"]) if msg["Subject"] is not None else None,
            "text": text,
            "attachments": attachments,
            "raw": base64.b64encode(raw).decode(),
            "bare_lf": b"\n" in raw.replace(b"\r\n", b""),
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "authenticated": bool(session.authenticated),
        }
        with open(os.path.join(outdir, "%04d.json.tmp" % counter[0]), "w") as f:
            json.dump(record, f)
        os.rename(os.path.join(outdir, "%04d.json.tmp" % counter[0]), os.path.join(outdir, "%04d.json" % counter[0]))
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth is not None \
        and auth_data.login.decode() == auth[0] and auth_data.password.decode() == auth[1]
    log_auth("%s tls=%s ok=%s" % (mechanism, server.transport.get_extra_info("ssl_object") is not None, ok))
    # Not "handled": aiosmtpd then answers a failed log-on with 535 itself.
    return AuthResult(success=ok, handled=False)


class LoggingSMTP(SMTP):
    async def smtp_AUTH(self, arg):
        log_auth("AUTH command tls=%s" % (self.transport.get_extra_info("ssl_object") is not None))
        return await super().smtp_AUTH(arg)

    async def smtp_DATA(self, arg):
        data_commands[0] += 1
        if data_commands[0] == drop_at_data:
            self.transport.close()
            return
        if read_data_after:
            self.transport.pause_reading()

            async def resume():
                await wait_for_file(read_data_after)
                self.transport.resume_reading()
            asyncio.ensure_future(resume())
        return await super().smtp_DATA(arg)


def context():
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(tls_cert, tls_key)
    return ctx


def factory():
    kw = {}
    if tls_cert and not implicit:
        kw["tls_context"] = context()
    if auth:
        kw["authenticator"] = authenticator
        kw["auth_required"] = True
        kw["auth_require_tls"] = not auth_in_clear
    return LoggingSMTP(Handler(), hostname="test.example", data_size_limit=size_limit, **kw)


async def greet_only(reader, writer):
    with open(os.path.join(outdir, "connections.log"), "a") as f:
        f.write("connection\n")
    writer.write(greeting.encode() + b"\r\n")
    await writer.drain()
    while True:
        line = await reader.readline()
        if not line:
            break
        if line.strip().upper() == b"QUIT":
            writer.write(b"221 Bye\r\n")
            await writer.drain()
            break
        writer.write(b"503 5.5.1 Bad sequence of commands\r\n")
        await writer.drain()
    writer.close()


loop = asyncio.new_event_loop()
asyncio.set_event_loop(loop)
if greeting is not None:
    server = loop.run_until_complete(asyncio.start_server(greet_only, "127.0.0.1", 0))
else:
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context() if implicit else None))
print("READY %d" % server.sockets[0].getsockname()[1], flush=True)
try:
    loop.run_forever()
except KeyboardInterrupt:
    pass
