#!/usr/bin/env python3
"""A scripted HTTP server on 127.0.0.1 for the request helper's tests.

Prints its port on the first line of standard output, then serves (over
HTTPS with "--tls cert.pem key.pem"):
  /hello?..     200 with the body "hello" (after ?delay=ms)
  /missing      404 with an error page
  /form         200 echoing the urlencoded body
  /upload       200 describing the multipart parts it received
  /stall        sends headers and a few bytes, then waits without data
  /file         200 with 1000 bytes; a Range request gets 206 with the rest
  /hits?path=/x how many requests reached /x
  /max          the most /hello requests that were in progress at once
"""
import cgi
import io
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse

hits = {}
lock = threading.Lock()
inflight = [0, 0]  # now, most at once
FILE = bytes(range(250)) * 4


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, code, body, ctype="text/plain", extra=None):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def count(self, path):
        with lock:
            hits[path] = hits.get(path, 0) + 1

    def do_GET(self):
        u = urlparse(self.path)
        q = parse_qs(u.query)
        if u.path == "/hits":
            with lock:
                n = hits.get(q.get("path", [""])[0], 0)
            return self.send(200, str(n).encode())
        self.count(u.path)
        if u.path == "/max":
            with lock:
                return self.send(200, str(inflight[1]).encode())
        if u.path == "/hello":
            with lock:
                inflight[0] += 1
                inflight[1] = max(inflight[1], inflight[0])
            time.sleep(int(q.get("delay", ["0"])[0]) / 1000.0)
            with lock:
                inflight[0] -= 1
            return self.send(200, b"hello")
        if u.path == "/missing":
            return self.send(404, b"<html>not here</html>", "text/html")
        if u.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(5)
            return
        if u.path == "/file":
            rng = self.headers.get("Range")
            with lock:
                hits["range:" + (rng or "")] = hits.get("range:" + (rng or ""), 0) + 1
            if rng and rng.startswith("bytes="):
                start = int(rng[6:].split("-")[0])
                body = FILE[start:]
                return self.send(206, body, "application/octet-stream",
                                 {"Content-Range": "bytes %d-%d/%d" % (start, len(FILE) - 1, len(FILE))})
            return self.send(200, FILE, "application/octet-stream")
        return self.send(404, b"unknown")

    def do_POST(self):
        u = urlparse(self.path)
        self.count(u.path)
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if u.path == "/form":
            return self.send(200, json.dumps({k: v[0] for k, v in parse_qs(data.decode()).items()}).encode())
        if u.path == "/upload":
            env = {"REQUEST_METHOD": "POST", "CONTENT_TYPE": self.headers.get("Content-Type"),
                   "CONTENT_LENGTH": str(length)}
            form = cgi.FieldStorage(fp=io.BytesIO(data), environ=env, keep_blank_values=True)
            out = {}
            for key in form.keys():
                item = form[key]
                out[key] = {"filename": item.filename, "type": item.type, "size": len(item.value),
                            "value": item.value if isinstance(item.value, str) else None}
            return self.send(200, json.dumps(out).encode(), "application/json")
        return self.send(404, b"unknown")


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
if len(sys.argv) == 4 and sys.argv[1] == "--tls":
    # Serves HTTPS with the given self-signed certificate and key.
    import ssl
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
server.serve_forever()
