#!/usr/bin/python3
"""Helpers of the first-sound benchmark (run_first_sound.sh) that need timing of their own.

  first_sound_helper.py front --upstream PORT --port-file FILE --log FILE
                              [--delay-ms MS] [--cert PEM --key PEM]
      A front on 127.0.0.1 for a stream server on 127.0.0.1:PORT: a link of MS
      milliseconds each way (every byte is handed on MS ms after it arrived, in order, at
      any rate), and with --cert a TLS end that speaks plain TCP to the server. The
      front's own port goes to FILE once it listens. A link's TCP handshake costs one
      round trip before the client may send: what the client sends is handed on no
      sooner than 2 MS after the connection was accepted, plus MS. So a client that
      connects ahead of its request saves that round trip here as it would on a real
      link. Every connection's accept (after the handshake, with TLS), first request
      byte, first answer byte and first byte after the answer's HTTP head handed on to
      the client (the audio) go to the log as "EVENT ID EPOCH_US".

  first_sound_helper.py request --at X Y [--hover-ms MS] [--open OX OY]
                                 (--click | --ipc SOCKET TEXT | --run COMMAND...)
      Moves the pointer to X,Y of the screen (XTest, as a hand does), waits MS ms
      (default 300), then makes the play request; with --open OX OY, first clicks at
      OX,OY (opening a menu), moves onto X,Y MS/2 ms later and clicks MS/2 ms after that and prints the time it was made
      (EPOCH_US): a left click there (press and release), TEXT and a newline written to
      the Unix socket SOCKET (mpv's IPC), or COMMAND run to its end (its start counted).
"""

import argparse
import asyncio
import ctypes
import os
import socket
import ssl
import subprocess
import sys
import time


def epoch_us():
    return time.time_ns() // 1000


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1)
        self.next_id = 0

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def event(self, name, ident):
        self.file.write(f"{name} {ident} {epoch_us()}\n")


async def carry(reader, writer, delay, not_before, on_first, on_body=None):
    """Hands what `reader` yields to `writer`, each chunk `delay` s after it arrived and
    never before `not_before` (loop time) plus `delay`. on_body, when given, is called as
    the first byte after the HTTP head is handed on."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()
    head = b""

    async def hand_on():
        nonlocal head, on_body
        while True:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                break
            writer.write(data)
            if on_body:
                head += data
                end = head.find(b"\r\n\r\n")
                if end >= 0 and len(head) > end + 4:
                    on_body()
                    on_body = None
                elif len(head) > 65536:  # no HTTP head: nothing to time
                    on_body = None
            await writer.drain()

    sender = asyncio.create_task(hand_on())
    first = True
    try:
        while not sender.done():  # a receiver gone ends the reading too
            data = await reader.read(65536)
            if first and data:
                on_first()
                first = False
            due = max(loop.time(), not_before) + delay
            queue.put_nowait((due, data or None))
            if not data:
                break
        await sender
    except (ConnectionError, OSError):
        sender.cancel()
    finally:
        try:
            writer.close()
        except (ConnectionError, OSError):
            pass


async def front(args):
    log = Log(args.log)
    delay = args.delay_ms / 1000.0
    context = None
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    loop = asyncio.get_running_loop()

    async def serve(client_reader, client_writer):
        ident = log.new_id()
        log.event("accept", ident)
        handshake_done = loop.time() + 2 * delay
        try:
            server_reader, server_writer = await asyncio.open_connection(
                "127.0.0.1", args.upstream
            )
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(
            carry(client_reader, server_writer, delay, handshake_done,
                  lambda: log.event("request", ident)),
            carry(server_reader, client_writer, delay, 0.0,
                  lambda: log.event("answer", ident), lambda: log.event("body", ident)),
        )

    server = await asyncio.start_server(serve, "127.0.0.1", 0, ssl=context)
    port = server.sockets[0].getsockname()[1]
    with open(args.port_file + ".part", "w") as f:
        f.write(f"{port}\n")
    os.replace(args.port_file + ".part", args.port_file)
    async with server:
        await server.serve_forever()


def request(args):
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [
        ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [
        ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    mpv = None
    if args.ipc:  # connected ahead: the request is the write
        mpv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        mpv.connect(args.ipc[0])
    if args.open:  # a menu opened by a click, then the pointer onto its item
        xtst.XTestFakeMotionEvent(display, -1, args.open[0], args.open[1], 0)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        x11.XSync(display, 0)
        time.sleep(args.hover_ms / 2000.0)
        xtst.XTestFakeMotionEvent(display, -1, args.at[0], args.at[1], 0)
        x11.XSync(display, 0)
        time.sleep(args.hover_ms / 2000.0)
    else:
        xtst.XTestFakeMotionEvent(display, -1, args.at[0], args.at[1], 0)
        x11.XSync(display, 0)
        time.sleep(args.hover_ms / 1000.0)
    t0 = epoch_us()
    if args.click:
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        x11.XSync(display, 0)
    elif mpv:
        mpv.sendall(args.ipc[1].encode() + b"\n")
        mpv.settimeout(5)
        try:
            mpv.recv(4096)
        except OSError:
            pass
        mpv.close()
    else:
        subprocess.run(args.run, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
    x11.XCloseDisplay(display)
    print(t0)


def main():
    parser = argparse.ArgumentParser()
    modes = parser.add_subparsers(dest="mode", required=True)
    f = modes.add_parser("front")
    f.add_argument("--upstream", type=int, required=True)
    f.add_argument("--port-file", required=True)
    f.add_argument("--log", required=True)
    f.add_argument("--delay-ms", type=float, default=0.0)
    f.add_argument("--cert")
    f.add_argument("--key")
    r = modes.add_parser("request")
    r.add_argument("--at", type=int, nargs=2, required=True)
    r.add_argument("--hover-ms", type=float, default=300.0)
    r.add_argument("--open", type=int, nargs=2, metavar=("X", "Y"))
    how = r.add_mutually_exclusive_group(required=True)
    how.add_argument("--click", action="store_true")
    how.add_argument("--ipc", nargs=2, metavar=("SOCKET", "TEXT"))
    how.add_argument("--run", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    if args.mode == "front":
        asyncio.run(front(args))
    else:
        request(args)


if __name__ == "__main__":
    main()
