#!/usr/bin/python3
"""A mail server on 127.0.0.1 for the station's mail tests (aiosmtpd).

Every delivered mail is written as <n>.json into the mail folder: envelope sender and
recipients, the EHLO name, whether the session ran over TLS, who logged in, and the raw
message in base64. The server prints "ready" once it listens; the hanging one also prints "connection <n>"
for every client it accepts.

Modes:
  plain           accepts every mail, offers no AUTH (but refuses "abgewiesen@..." with 550,
                  "spaeter@..." with 451, and "grau@..." with 451 the first time it is asked
                  for; every RCPT is noted in rcpt.log)
  auth            offers AUTH PLAIN/LOGIN and requires a login as --user/--password; the
                  first --refuse-logins logins are answered "454" (a refusal for now)
  --drop-data N   the first N messages are answered by dropping the connection
  starttls        offers STARTTLS with a self-signed certificate (--cert/--key)
  hang            accepts the connection and never says a word
"""

import argparse
import asyncio
import base64
import email
import email.policy
import email.utils
import json
import os
import socket
import ssl
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult


def say(text):
    print(text, flush=True)


def read_like_a_mail_program(raw):
    """What a mail program makes of the message: decoded headers and body."""
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    try:
        date_ok = email.utils.parsedate_to_datetime(msg["Date"]) is not None
    except (TypeError, ValueError):
        date_ok = False
    return {
        "subject": str(msg["Subject"]) if msg["Subject"] is not None else None,
        "cc_header": str(msg["Cc"]) if msg["Cc"] is not None else None,
        # The addresses a mail program finds in To and Cc (what "reply all" reaches).
        "to_addresses": [a for _, a in email.utils.getaddresses(msg.get_all("To", []))],
        "cc_addresses": [a for _, a in email.utils.getaddresses(msg.get_all("Cc", []))],
        "from_header": str(msg["From"]) if msg["From"] is not None else None,
        "message_id": msg["Message-ID"],
        "date_ok": date_ok,
        "content_type": msg.get_content_type(),
        "charset": msg.get_content_charset(),
        "body": msg.get_content(),
        "defects": len(msg.defects),
    }


class Store:
    def __init__(self, folder, drop_data=0):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()
        self.greylisted = set()
        self.drops_left = drop_data

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # Every recipient asked for is noted in rcpt.log; two kinds of address are refused:
        # "abgewiesen@..." for good (550), "spaeter@..." for now (451).
        with self.lock:
            with open(os.path.join(self.folder, "rcpt.log"), "a") as f:
                f.write(address + "\n")
        if address.startswith("abgewiesen@"):
            return "550 5.1.1 Empfaenger unbekannt"
        if address.startswith("spaeter@"):
            return "451 4.3.0 Bitte spaeter erneut versuchen"
        if address.startswith("grau@") and address not in self.greylisted:
            self.greylisted.add(address)
            return "451 4.7.1 Greylisted, bitte spaeter erneut versuchen"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.drops_left > 0:
            # The connection ends before the server says a word about the message.
            self.drops_left -= 1
            server.transport.abort()
            return "421 4.4.2 Verbindung abgebrochen"
        with self.lock:
            self.count += 1
            name = os.path.join(self.folder, "%d.json" % self.count)
        record = {
            "from": envelope.mail_from,
            "to": list(envelope.rcpt_tos),
            "ehlo": session.host_name,
            "tls": session.ssl is not None,
            "login": session.auth_data.decode("latin-1")
            if isinstance(session.auth_data, bytes)
            else session.auth_data,
            "data": base64.b64encode(envelope.original_content).decode("ascii"),
        }
        record.update(read_like_a_mail_program(envelope.original_content))
        with open(name + ".tmp", "w") as f:
            json.dump(record, f)
        os.rename(name + ".tmp", name)
        return "250 OK"


def serve_hanging(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    say("ready")
    clients = []
    while True:
        client, _ = listener.accept()
        clients.append(client)  # kept open, never answered
        say("connection %d" % len(clients))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--dir", default=".")
    p.add_argument("--mode", default="plain", choices=["plain", "auth", "starttls", "hang"])
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--cert", default="")
    p.add_argument("--key", default="")
    p.add_argument("--refuse-logins", type=int, default=0)
    p.add_argument("--drop-data", type=int, default=0)
    a = p.parse_args()

    if a.mode == "hang":
        serve_hanging(a.port)
        return

    kwargs = {}
    if a.mode == "auth":

        refusals = {"left": a.refuse_logins}

        def authenticator(server, session, envelope, mechanism, auth_data):
            if refusals["left"] > 0:
                refusals["left"] -= 1
                return AuthResult(
                    success=False, handled=False, message="454 4.7.0 Temporary authentication failure"
                )
            ok = (
                auth_data.login.decode("latin-1") == a.user
                and auth_data.password.decode("latin-1") == a.password
            )
            if ok:
                return AuthResult(success=True, auth_data=a.user)
            return AuthResult(success=False, handled=False)

        kwargs.update(authenticator=authenticator, auth_required=True, auth_require_tls=False)
    if a.mode == "starttls":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)
        kwargs.update(tls_context=context, require_starttls=True)

    controller = Controller(
        Store(a.dir, a.drop_data), hostname="127.0.0.1", port=a.port, server_hostname="mail.test", **kwargs
    )
    controller.start()
    say("ready")
    try:
        while True:
            time.sleep(3600)
    finally:
        controller.stop()


if __name__ == "__main__":
    sys.exit(main())
