#!/usr/bin/python3
"""A real mail server for the network tests.

Runs the SMTP class of aiosmtpd on a socket bound to 127.0.0.1, port 0,
prints the port, then one JSON line per mail as Python's email parser reads
it. Ends when its standard input closes.
"""
import asyncio
import base64
import email
import json
import socket
import sys
from email import policy

from aiosmtpd.smtp import SMTP


class Recorder:
    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content, policy=policy.default)
        parts = []
        for part in (message.iter_parts() if message.is_multipart() else [message]):
            payload = part.get_payload(decode=True) or b""
            parts.append({
                "type": part.get_content_type(),
                "charset": part.get_content_charset(),
                "filename": part.get_filename(),
                "data": base64.b64encode(payload).decode(),
            })
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "from": str(message.get("From")),
            "to": str(message.get("To")),
            "subject": str(message.get("Subject")),
            "date": str(message.get("Date")),
            "defects": len(message.defects),
            "parts": parts,
        }
        print(json.dumps(record), flush=True)
        return "250 OK"


async def main():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(Recorder()), sock=listener)
    print(listener.getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


asyncio.run(main())
