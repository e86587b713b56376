/*
 * Talks to the station directory over HTTP(S). A finder supplies base addresses on first use, and
 * any work queued while it runs goes ahead once it calls back. Each search takes a generation
 * number, so that a continuation from an abandoned search is dropped. A search walks the server
 * list one fetch at a time, turns each failure into a sentence and moves on to the next server.
 * The first server whose answer parses is moved to the front, and its answer reaches the caller's
 * callback at most once, through finish(). Click counts use the same servers and fetch options but
 * expect no answer.
 */
#include "directory/http_directory_client.h"

#include <QDnsLookup>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

namespace directory {

namespace {

constexpr int kMaxRedirects = 3;
// The click call's answer is a few hundred bytes; anything much larger is not read.
constexpr qint64 kMaxClickAnswerBytes = qint64{64} * 1024;

// Strips every trailing slash, so a path can be appended with exactly one slash; a base ending in
// "//" ends with neither.
QString baseWithoutSlash(QString base) {
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// What every request to a directory server shares; HTTPS trusts the system's store.
net::HttpFetch::Options fetchOptions(const QString& userAgent) {
    net::HttpFetch::Options options;
    options.userAgent = userAgent.toUtf8();
    options.accept = "application/json";
    options.maxRedirects = kMaxRedirects;
    options.allowDowngrade = false;
    return options;
}

// A server's own words (its status line's reason), cut short and without control
// characters, for a message.
QString printable(const QByteArray& bytes, qsizetype max) {
    // Cuts to max bytes first, then drops everything outside printable ASCII: a reason of "Service
    // Unavailable\r\n" comes out as "Service Unavailable", and multi-byte UTF-8 is dropped rather
    // than decoded.
    QString out;
    for (const char c : bytes.left(max))
        if (c >= 0x20 && c < 0x7f)
            out += QLatin1Char(c);
    return out.trimmed();
}

void shuffle(QStringList& list) {
    // Uses the global generator, so separate clients spread their first request over the servers
    // rather than all starting at the same one.
    std::shuffle(list.begin(), list.end(), *QRandomGenerator::global());
}

} // namespace

HttpDirectoryClient::HttpDirectoryClient(ServerFinder findServers, QString userAgent, Limits limits)
    : findServers_(std::move(findServers)), userAgent_(std::move(userAgent)), limits_(limits) {}

HttpDirectoryClient::~HttpDirectoryClient() {
    // Cleared before the fetch is dropped, so nothing from here on reaches the caller; finish()
    // checks done_ before calling it.
    done_ = nullptr;
    dropFetch();
}

ServerFinder HttpDirectoryClient::fixedServers(QStringList baseAddresses) {
    // The list is handed back as given, without parseServerList's checks.
    return [list = std::move(baseAddresses)](const std::function<void(QStringList)>& found) {
        found(list);
    };
}

QStringList HttpDirectoryClient::parseServerList(const QString& commaSeparated) {
    QStringList out;
    // Empty pieces between commas are skipped. Each piece is trimmed, stripped of trailing slashes
    // and parsed strictly, and kept only if it is valid, has a host and its scheme is http or
    // https in any letter case; a bare host name or another scheme is dropped.
    for (const QString& part : commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString base = baseWithoutSlash(part.trimmed());
        const QUrl url(base, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && !url.host().isEmpty() &&
            (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
            out << base;
    }
    return out;
}

ServerFinder HttpDirectoryClient::discoverServers() {
    return [](const std::function<void(QStringList)>& found) {
        // The lookup object frees itself after it reports, through deleteLater in its own finished
        // handler.
        auto* srv = new QDnsLookup(QDnsLookup::SRV, QStringLiteral("_api._tcp.radio-browser.info"));
        QObject::connect(srv, &QDnsLookup::finished, srv, [srv, found] {
            srv->deleteLater();
            QStringList names;
            // A DNS error and an empty SRV answer both fall through to the round-robin lookup
            // below.
            if (srv->error() == QDnsLookup::NoError)
                for (const QDnsServiceRecord& r : srv->serviceRecords())
                    names << r.target();
            if (names.isEmpty()) {
                // No SRV answer: the round-robin name's addresses, each turned back into
                // its host name (HTTPS needs the name for the certificate).
                QHostInfo::lookupHost(
                    QStringLiteral("all.api.radio-browser.info"), [found](const QHostInfo& all) {
                        struct Pending {
                            int left = 0;
                            QStringList names;
                            std::function<void(QStringList)> found;
                        };
                        // Shared by every reverse lookup, so the counter and the collected names
                        // outlive this handler; the lookup that brings left to zero delivers the
                        // list.
                        auto pending = std::make_shared<Pending>();
                        pending->found = found;
                        const QList<QHostAddress> addresses = all.addresses();
                        pending->left = int(addresses.size());
                        // With no addresses, no reverse lookup would ever fire and the finder
                        // would never call back, so the empty list is reported here.
                        if (addresses.isEmpty()) {
                            found({});
                            return;
                        }
                        for (const QHostAddress& a : addresses)
                            QHostInfo::lookupHost(a.toString(), [pending](const QHostInfo& r) {
                                // A failed reverse lookup leaves the address's own text as the
                                // host name; that text parses as an address and is skipped, so
                                // only real names are kept.
                                if (!r.hostName().isEmpty() && QHostAddress(r.hostName()).isNull())
                                    pending->names << r.hostName();
                                if (--pending->left == 0) {
                                    // Several addresses can map back to one name, so duplicates
                                    // are removed before the https bases are made.
                                    pending->names.removeDuplicates();
                                    QStringList bases;
                                    for (const QString& n : pending->names)
                                        bases << QStringLiteral("https://") + n;
                                    shuffle(bases);
                                    pending->found(bases);
                                }
                            });
                    });
                return;
            }
            QStringList bases;
            for (QString n : names) {
                // SRV targets end in a dot, which is trimmed before the base is built; a target
                // that was only dots is dropped.
                while (n.endsWith(QLatin1Char('.')))
                    n.chop(1);
                if (!n.isEmpty())
                    bases << QStringLiteral("https://") + n;
            }
            bases.removeDuplicates();
            shuffle(bases);
            found(bases);
        });
        srv->lookup();
    };
}

void HttpDirectoryClient::withServers(std::function<void()> then) {
    // Once a non-empty list is known, the work runs at once. Otherwise it is queued, and only the
    // first caller in the queue starts the finder, so one finder run serves every search made
    // while it works.
    if (found_) {
        then();
        return;
    }
    waiting_.push_back(std::move(then));
    if (finding_)
        return;
    finding_ = true;
    // The QPointer covers a client destroyed before a slow finder answers.
    findServers_([self = QPointer<HttpDirectoryClient>(this)](QStringList list) {
        if (!self)
            return;
        self->finding_ = false;
        self->servers_ = std::move(list);
        // Nothing found (no network yet, say): look again at the next search.
        self->found_ = !self->servers_.isEmpty();
        // The queue is moved out before it runs. A continuation that queues again lands in a fresh
        // queue, not the one being walked; this happens when the list came back empty and a
        // callback starts a new search.
        auto waiting = std::move(self->waiting_);
        self->waiting_.clear();
        for (auto& w : waiting)
            w();
    });
}

void HttpDirectoryClient::search(const SearchQuery& query, Done done) {
    cancel();
    // cancel() has already bumped the generation. For example, search A (generation 2) waits on
    // the finder and is overtaken by search B (cancel makes 3, then 4); A's continuation sees 2 !=
    // 4 and returns, so only B calls tryServer.
    const quint64 generation = ++generation_;
    query_ = query;
    done_ = std::move(done);
    lastFailure_.clear();
    withServers([this, generation] {
        if (generation != generation_)
            return;
        // Reached when the finder gave nothing; found_ stays false, so the next search runs the
        // finder again.
        if (servers_.isEmpty()) {
            finish({{},
                    false,
                    tr("No directory server could be found. Check the connection "
                       "to the internet and search again.")});
            return;
        }
        tryServer(0);
    });
}

void HttpDirectoryClient::cancel() {
    ++generation_;
    done_ = nullptr;
    dropFetch();
}

void HttpDirectoryClient::dropFetch() {
    // fetch_ is a QPointer, so a fetch already destroyed reads as null here.
    if (fetch_ == nullptr)
        return;
    net::HttpFetch* fetch = fetch_;
    // Cleared before abort, so anything abort sets off sees no fetch in flight. The fetch is
    // deleted later rather than now because this is often reached from inside its own callback,
    // through failOver or finish.
    fetch_ = nullptr;
    fetch->abort(); // the socket is closed here, not when the object goes
    fetch->deleteLater();
}

void HttpDirectoryClient::finish(const SearchAnswer& answer) {
    dropFetch();
    // done_ is moved out and cleared before the call, so a callback that starts a new search can
    // set done_ again without it being wiped, and a second finish() for the same search calls
    // nothing.
    Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(answer);
}

void HttpDirectoryClient::tryServer(int index) {
    dropFetch();
    // Past the last server, the last recorded reason is appended. With servers [a, b] both timing
    // out, the message ends with b's sentence, because each failure overwrites lastFailure_;
    // trimmed() drops the trailing space when no reason was recorded.
    if (index >= servers_.size()) {
        finish(
            {{}, false, tr("No directory server gave an answer. %1").arg(lastFailure_).trimmed()});
        return;
    }
    serverIndex_ = index;

    const QString base = servers_[index];
    // Each request asks for one page plus one record, by popularity, from the offset in query_.
    QUrl url(baseWithoutSlash(base) + QStringLiteral("/json/stations/search"));
    url.setQuery(searchParameters(query_));
    net::HttpFetch::Options options = fetchOptions(userAgent_);
    options.maxBodyBytes = limits_.maxBodyBytes;
    options.deadlineMs = limits_.perServerMs;

    // Each reason finishes the sentence "The last one tried, <host>, ...", in words a
    // person reads: the network's and the parser's own detail stays out of it.
    const auto failOver = [this, index, base](const QString& why) {
        // Recurses into the next server from inside the fetch callback; tryServer first drops the
        // current fetch, which is why dropFetch defers deletion.
        lastFailure_ = tr("The last one tried, %1, %2").arg(QUrl(base).host(), why);
        tryServer(index + 1);
    };
    fetch_ = new net::HttpFetch(
        url, std::move(options),
        [this, index, failOver](const net::HttpFetch::Result& result) {
            using Failure = net::HttpFetch::Failure;
            // Any failure not named below, plain connection errors included, is reported as
            // unreachable.
            if (result.outcome != net::HttpFetch::Outcome::Body) {
                switch (result.failure) {
                case Failure::Timeout:
                    failOver(tr("took too long to answer."));
                    return;
                case Failure::Status: {
                    const QString status = QString::number(result.httpStatus);
                    const QString reason = printable(result.httpReason, 80);
                    failOver(reason.isEmpty()
                                 ? tr("answered with the error %1.").arg(status)
                                 : tr("answered with the error %1 (%2).").arg(status, reason));
                    return;
                }
                case Failure::TooLarge:
                    failOver(tr("sent an answer too large to read (over %1 MiB).")
                                 .arg(limits_.maxBodyBytes / (qint64{1024} * 1024)));
                    return;
                case Failure::Redirect:
                    failOver(tr("sent the search on to an address it cannot be read from."));
                    return;
                case Failure::HeadersTooLong:
                case Failure::NotHttp:
                    failOver(tr("did not answer as a directory server does."));
                    return;
                case Failure::Certificate:
                    failOver(tr("could not prove it is the server it claims to be."));
                    return;
                default:
                    failOver(tr("could not be reached."));
                    return;
                }
            }
            // A body cut short is not parsed, even if the part received happens to be valid JSON.
            if (result.truncated) {
                failOver(tr("broke off its answer."));
                return;
            }
            SearchAnswer answer;
            // The reader fills more and error through the pointers; any error sends the search on
            // to the next server rather than to the caller.
            answer.stations = readStations(result.body, &answer.more, &answer.error);
            if (!answer.error.isEmpty()) {
                failOver(tr("sent an answer that could not be read."));
                return;
            }
            // The server that answered is asked first next time.
            if (index > 0)
                servers_.move(index, 0);
            // With servers [a, b, c] and c answering, the list becomes [c, a, b]; countClick also
            // uses the first entry.
            finish(answer);
        },
        this);
}

void HttpDirectoryClient::countClick(const QString& stationUuid) {
    // Only hex digits and hyphens pass, 1 to 64 of them, so the value can be appended to the path
    // unescaped; anything else is not counted, without a word.
    static const QRegularExpression uuidShape(QStringLiteral("^[0-9A-Fa-f-]{1,64}$"));
    if (!uuidShape.match(stationUuid).hasMatch())
        return;
    // Waits for the server list like a search does, but has no generation and no callback, so a
    // new search or cancel() does not stop it.
    withServers([this, uuid = stationUuid] {
        if (servers_.isEmpty())
            return;
        const QUrl url(baseWithoutSlash(servers_.first()) + QStringLiteral("/json/url/") + uuid);
        net::HttpFetch::Options options = fetchOptions(userAgent_);
        options.maxBodyBytes = kMaxClickAnswerBytes;
        options.deadlineMs = limits_.perServerMs;
        // The answer is not needed; the fetch goes when it ends, or with the client.
        auto self = std::make_shared<QPointer<net::HttpFetch>>();
        *self = new net::HttpFetch(
            url, std::move(options),
            [self](const net::HttpFetch::Result&) {
                if (*self != nullptr)
                    (*self)->deleteLater();
            },
            this);
    });
}

} // namespace directory
