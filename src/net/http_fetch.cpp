/*
 * Runs one bounded HTTP/1.0 GET over a raw TCP or TLS socket, and follows each redirect on a fresh
 * socket. connectTo opens the connection through the system proxy and onConnected writes the
 * request. onReadyRead gathers the head up to http::maxHeaderBytes and passes it to onHead, which
 * redirects, finishes early, or lets the body be read. onClosed finishes with the body. Every
 * outcome ends in finish, which sets finished_, stops the deadline, drops the socket and calls
 * done last; each handler first checks finished_, so nothing runs after that.
 */
#include "net/http_fetch.h"

#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

namespace net {

namespace {

bool isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Only these statuses are followed; any other 3xx, such as 300 or 304, falls into the Status
// failure in onHead.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The proxy the user has set for this address (the environment's or the desktop's), or
// none. Of those Qt names, the first that a socket can go through.
QNetworkProxy proxyFor(const QUrl& url) {
    const QList<QNetworkProxy> proxies =
        QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    for (const QNetworkProxy& proxy : proxies) {
        const QNetworkProxy::ProxyType type = proxy.type();
        // Any other proxy type is passed over; a NoProxy entry ends the search with a direct
        // connection.
        if (type == QNetworkProxy::NoProxy || type == QNetworkProxy::HttpProxy ||
            type == QNetworkProxy::Socks5Proxy)
            return proxy;
    }
    // An empty list, or one with no usable entry, also means a direct connection.
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

} // namespace

HttpFetch::HttpFetch(const QUrl& url, Options options, Done done, QObject* parent)
    : QObject(parent), options_(std::move(options)), done_(std::move(done)),
      deadline_(new QTimer(this)) {
    // One deadline for the whole fetch, every redirect and byte included.
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, &HttpFetch::onDeadline);
    deadline_->start(options_.deadlineMs);
    // The starting address counts as visited, so a redirect back to it is reported as a loop;
    // fragments are dropped because they are never sent.
    visited_.insert(url.adjusted(QUrl::RemoveFragment).toString());
    // Deferred, so that done never runs inside the constructor.
    QTimer::singleShot(0, this, [this, url] { connectTo(url); });
}

HttpFetch::~HttpFetch() {
    // Closes the socket with its signals to this object already cut, before QObject's own cleanup
    // of children.
    dropSocket();
}

void HttpFetch::abort() {
    // finished_ makes every pending handler, the deferred connectTo included, return at once; with
    // done_ cleared, finish could call nothing even if reached.
    finished_ = true;
    done_ = nullptr;
    deadline_->stop();
    dropSocket();
}

void HttpFetch::dropSocket() {
    if (socket_ == nullptr)
        return;
    // socket_ is cleared and the socket's signals to this object are cut before abort, so the
    // disconnected or error signals that abort may emit reach no handler here.
    QTcpSocket* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort(); // closes the descriptor now, whatever the socket was doing
    // Not this object's child any more: the owner may delete this object inside done,
    // which may run inside one of the socket's own signals.
    socket->setParent(nullptr);
    socket->deleteLater();
}

void HttpFetch::connectTo(const QUrl& url) {
    if (finished_)
        return;
    // Each hop starts from clean per-answer state, because a redirect reuses this object and the
    // previous hop's head or body bytes must not be read as the new answer.
    url_ = url;
    connected_ = false;
    head_.clear();
    headDone_ = false;
    response_ = {};
    body_.clear();
    const bool https = url.scheme() == QLatin1String("https");
    QSslSocket* secure = https ? new QSslSocket(this) : nullptr;
    // For https the socket is a QSslSocket; both kinds share the signal wiring below.
    QTcpSocket* socket = https ? secure : new QTcpSocket(this);
    socket_ = socket;
    QNetworkProxy proxy = proxyFor(url);
    proxy.setRawHeader("User-Agent", options_.userAgent); // for a tunnel's CONNECT
    // Only plain http is forwarded to an HTTP proxy: the socket connects straight to the proxy,
    // and onConnected asks it for the full address. For https, or for a SOCKS proxy, the socket
    // itself goes through the proxy.
    const bool forward = !https && proxy.type() == QNetworkProxy::HttpProxy;
    forwarder_ = forward ? proxy : QNetworkProxy(QNetworkProxy::NoProxy);
    socket->setProxy(forward ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy);
    // Qt takes no more from the kernel than this between two reads, so a fast server
    // cannot fill memory faster than the caps below are checked.
    socket->setReadBufferSize(qint64{64} * 1024);
    connect(socket, &QTcpSocket::readyRead, this, &HttpFetch::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &HttpFetch::onSocketError);
    connect(socket, &QTcpSocket::disconnected, this, &HttpFetch::onClosed);
    if (secure != nullptr) {
        if (options_.ownCertificates) {
            QSslConfiguration config = secure->sslConfiguration();
            config.setCaCertificates(options_.caCertificates);
            secure->setSslConfiguration(config);
        }
        connect(secure, &QSslSocket::encrypted, this, &HttpFetch::onConnected);
        connect(secure, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            const QString why =
                errors.isEmpty() ? QStringLiteral("unknown reason") : errors.first().errorString();
            failWith(Failure::Certificate, QStringLiteral("Certificate not accepted: %1").arg(why),
                     false);
        });
        // url.port(443) gives 443 when the address names no port; likewise 80 below.
        secure->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    } else {
        connect(socket, &QTcpSocket::connected, this, &HttpFetch::onConnected);
        if (forward)
            socket->connectToHost(proxy.hostName(), proxy.port());
        else
            socket->connectToHost(url.host(), quint16(url.port(80)));
    }
}

void HttpFetch::onConnected() {
    if (finished_ || socket_ == nullptr)
        return;
    connected_ = true;
    // forwarder_ holds an HTTP proxy only when connectTo chose forwarding for this hop.
    const bool forward = forwarder_.type() == QNetworkProxy::HttpProxy;
    // A proxy is asked for the whole address, anyone else for the path on it.
    QByteArray target =
        forward ? url_.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                : url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal goes in brackets so its colons are not read as a port: ::1 becomes [::1].
    if (host.contains(':'))
        host = '[' + host + ']';
    // The port is added only when the address names one; url_.port() is -1 otherwise.
    if (url_.port() > 0)
        host += ':' + QByteArray::number(url_.port());
    // HTTP/1.0: the answer ends with the connection and is never chunked by a server
    // that keeps to the protocol.
    QByteArray request = "GET " + target + " HTTP/1.0\r\nHost: " + host +
                         "\r\nUser-Agent: " + options_.userAgent +
                         "\r\nAccept: " + options_.accept + "\r\nConnection: close\r\n";
    // Credentials written in the address (user:password@) are sent as Basic authentication and
    // kept out of the request target.
    if (!url_.userName().isEmpty())
        request += "Authorization: Basic " +
                   (url_.userName().toUtf8() + ':' + url_.password().toUtf8()).toBase64() + "\r\n";
    if (forward && !forwarder_.user().isEmpty())
        request += "Proxy-Authorization: Basic " +
                   (forwarder_.user().toUtf8() + ':' + forwarder_.password().toUtf8()).toBase64() +
                   "\r\n";
    // The empty line ends the request; after this the exchange is only reading.
    socket_->write(request + "\r\n");
}

void HttpFetch::onReadyRead() {
    // Reads in 64 KiB steps until the socket is empty. finished_ and socket_ are checked again on
    // each pass, because any step may end the fetch.
    while (!finished_ && socket_ != nullptr && socket_->bytesAvailable() > 0) {
        const QByteArray data = socket_->read(qint64{64} * 1024);
        if (!headDone_) {
            // The search restarts 3 bytes before the old end, so a blank line split across reads
            // is still found: if "\r\n\r" arrived earlier, the next read's "\n" completes it.
            const qsizetype from = std::max<qsizetype>(0, head_.size() - 3);
            head_ += data;
            const auto [end, length] = http::headEnd(head_, from);
            // An end past the cap counts as not found. Reading goes on while the head is
            // incomplete, and fails once more than maxHeaderBytes have gathered.
            if (end < 0 || end > http::maxHeaderBytes) {
                if (head_.size() > http::maxHeaderBytes) {
                    failWith(Failure::HeadersTooLong,
                             QStringLiteral("The server's headers are too long"), false);
                    return; // this object may be gone
                }
                continue;
            }
            headDone_ = true;
            // Bytes after the blank line already belong to the body; they are set aside before
            // head_ is cut down to the header text.
            const QByteArray rest = head_.mid(end + length);
            head_.truncate(end);
            // onHead may finish the fetch, and the owner may delete this object inside done, so
            // the guard and flags are checked before any member is touched.
            const QPointer<HttpFetch> alive(this);
            onHead(http::parseResponseHead(head_));
            if (alive == nullptr || finished_ || socket_ == nullptr)
                return;
            body_ = rest;
        } else {
            body_ += data;
        }
        // Checked after every read, so the body never exceeds maxBodyBytes by more than one 64 KiB
        // read.
        if (body_.size() > options_.maxBodyBytes) {
            failWith(Failure::TooLarge, QStringLiteral("The answer is too large"), false);
            return;
        }
        // With a known length and no chunking, the answer is complete once that many bytes are in.
        // Any extra bytes are cut, and the fetch finishes without waiting for the server to close.
        if (response_.contentLength >= 0 && !response_.chunked &&
            body_.size() >= response_.contentLength) {
            body_.truncate(response_.contentLength);
            onClosed();
            return;
        }
        // The last chunk: servers that keep the connection open anyway have said it all.
        if (response_.chunked &&
            (body_.startsWith("0\r\n\r\n") || body_.endsWith("\r\n0\r\n\r\n"))) {
            onClosed();
            return;
        }
    }
}

void HttpFetch::onHead(const http::ResponseHead& head) {
    response_ = head;
    if (!head.valid) {
        failWith(Failure::NotHttp, QStringLiteral("The server's answer is not HTTP"), false);
        return;
    }
    if (isRedirect(head.status)) {
        if (head.location.isEmpty()) {
            failWith(Failure::Redirect, QStringLiteral("Redirected to no address"), false);
            return;
        }
        const QUrl target =
            url_.resolved(QUrl::fromEncoded(head.location)).adjusted(QUrl::RemoveFragment);
        const QString scheme = target.scheme().toLower();
        if (!target.isValid() || !isWebScheme(scheme)) {
            // An empty scheme, or one longer than 16 characters, is not echoed; a shorter one is
            // named in the message.
            failWith(Failure::Redirect,
                     scheme.isEmpty() || scheme.size() > 16
                         ? QStringLiteral("Redirected to an address that is not a web address")
                         : QStringLiteral("Refused a redirect to a %1: address").arg(scheme),
                     false);
            return;
        }
        if (visited_.contains(target.toString())) {
            failWith(Failure::Redirect, QStringLiteral("Redirect loop"), false);
            return;
        }
        // When allowDowngrade is false, a hop from https must stay https; a hop from http may go
        // either way.
        if (!options_.allowDowngrade && url_.scheme() == QLatin1String("https") &&
            scheme != QLatin1String("https")) {
            failWith(Failure::Redirect,
                     QStringLiteral("Refused a redirect from a secure address to one that is not"),
                     false);
            return;
        }
        // redirects_ counts across all hops: with maxRedirects 5, the sixth redirect fails.
        if (++redirects_ > options_.maxRedirects) {
            failWith(Failure::Redirect, QStringLiteral("Too many redirects"), false);
            return;
        }
        // The target is recorded as visited, and the old socket dropped, before the new connection
        // opens.
        visited_.insert(target.toString());
        dropSocket();
        connectTo(target);
        return;
    }
    // Every 1xx, unfollowed 3xx, 4xx and 5xx ends here with Failure::Status and its number.
    if (head.status < 200 || head.status >= 300) {
        Result result;
        result.url = url_;
        result.httpStatus = head.status;
        result.httpReason = head.reason.left(200);
        result.failure = Failure::Status;
        // A refusal (4xx, 5xx) is left for the caller to put in words.
        if (head.status < 400)
            result.why = QStringLiteral("HTTP error %1").arg(head.status);
        finish(result);
        return;
    }
    const QString type = QString::fromLatin1(head.contentType).toLower();
    // endAtHead is only asked about 2xx answers. Once it accepts, the fetch ends before any body
    // byte is kept, and body bytes that came with the head are dropped.
    if (options_.endAtHead && options_.endAtHead(type)) {
        Result result;
        result.outcome = Outcome::Head;
        result.url = url_;
        result.contentType = type;
        finish(result);
        return;
    }
    // An announced length over the cap fails at once, without reading up to it. An absent length
    // (-1) passes here and is caught by the size check in onReadyRead.
    if (head.contentLength > options_.maxBodyBytes)
        failWith(Failure::TooLarge, QStringLiteral("The answer is too large"), false);
}

void HttpFetch::onClosed() {
    if (finished_)
        return;
    // Bytes still buffered when the close arrives are read first, so the end of the body is not
    // lost.
    if (socket_ != nullptr && socket_->bytesAvailable() > 0) {
        const QPointer<HttpFetch> alive(this);
        onReadyRead();
        if (alive == nullptr || finished_)
            return;
    }
    // A close before the whole head is a failure; an empty head_ means no byte arrived at all.
    if (!headDone_) {
        failWith(Failure::Connection,
                 head_.isEmpty() ? QStringLiteral("The server closed the connection unanswered")
                                 : QStringLiteral("The server's answer broke off"),
                 true);
        return;
    }
    Result result;
    result.outcome = Outcome::Body;
    result.url = url_;
    // Only a fixed-length, unchunked answer that closed short counts as truncated; an answer with
    // no length is taken to end at the close.
    result.truncated = !response_.chunked && response_.contentLength >= 0 &&
                       body_.size() < response_.contentLength;
    // Chunked bodies are decoded only here, once, from all the raw bytes kept.
    result.body = response_.chunked ? http::dechunk(body_) : body_;
    result.contentType = QString::fromLatin1(response_.contentType);
    finish(result);
}

void HttpFetch::onSocketError() {
    if (finished_ || socket_ == nullptr)
        return;
    switch (socket_->error()) {
    // A server closing the connection is the normal end of an HTTP/1.0 answer, so it takes the
    // same path as disconnected.
    case QAbstractSocket::RemoteHostClosedError:
        onClosed();
        return;
    case QAbstractSocket::ConnectionRefusedError:
        failWith(Failure::Connection, QStringLiteral("Could not connect: Connection refused"),
                 true);
        return;
    case QAbstractSocket::HostNotFoundError:
        failWith(Failure::Connection, QStringLiteral("Could not connect: Host not found"), true);
        return;
    case QAbstractSocket::SocketTimeoutError:
        failWith(Failure::Timeout, QStringLiteral("Could not connect: Timed out"), true);
        return;
    // Certificate failures are marked not transient, as in the sslErrors handler set up in
    // connectTo.
    case QAbstractSocket::SslHandshakeFailedError:
        failWith(Failure::Certificate,
                 QStringLiteral("Certificate not accepted: %1").arg(socket_->errorString()), false);
        return;
    default:
        // connected_ tells a connection lost midway from one that never came up.
        failWith(Failure::Connection,
                 connected_
                     ? QStringLiteral("The connection was lost: %1").arg(socket_->errorString())
                     : QStringLiteral("Could not connect: %1").arg(socket_->errorString()),
                 true);
        return;
    }
}

void HttpFetch::onDeadline() {
    if (finished_)
        return;
    // The message follows how far the fetch got: not connected, connected with no byte of answer,
    // or some answer under way.
    if (!connected_)
        failWith(Failure::Timeout, QStringLiteral("Could not connect: Timed out"), true);
    else if (head_.isEmpty())
        failWith(Failure::Timeout, QStringLiteral("The server does not answer"), true);
    else
        failWith(Failure::Timeout, QStringLiteral("The server answers too slowly"), true);
}

void HttpFetch::failWith(Failure failure, const QString& why, bool transient) {
    Result result;
    result.url = url_;
    result.failure = failure;
    result.why = why;
    result.transient = transient;
    finish(result);
}

void HttpFetch::finish(const Result& result) {
    // Only the first result counts; later calls from re-entered handlers return here.
    if (finished_)
        return;
    finished_ = true;
    deadline_->stop();
    dropSocket();
    // Per-answer buffers are cleared before done runs; the result passed on carries what the
    // caller needs.
    head_.clear();
    body_.clear();
    // Last: the owner may delete this object from inside.
    if (Done done = std::exchange(done_, nullptr))
        done(result);
}

} // namespace net
