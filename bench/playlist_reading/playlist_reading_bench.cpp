// How long reading an XSPF or ASX playlist takes on the GUI thread, for bodies as large as
// a playlist may be (256 KiB): well-formed lists of stations as the baseline, then bodies
// made to stall a reader (runs of blanks inside unfinished elements, thousands of
// unclosed tags, elements nested ten thousand deep, end tags that close nothing). Each
// figure is the median processor time of its rounds; the goal is under 50 ms for every
// body, and a ratio to the well-formed body of the same size and format near 1.
//
//   playlist_reading_bench [--rounds N]   (or BENCH_PLAYLIST_ROUNDS; default 7)
#include "playlists/playlist.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using playlists::maxBodyBytes;

double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// `piece` repeated up to the cap, between `head` and `tail`.
QByteArray filled(const QByteArray& head, const std::function<QByteArray(int)>& piece,
                  const QByteArray& tail = {}) {
    QByteArray body = head;
    for (int i = 0;; ++i) {
        const QByteArray next = piece(i);
        if (body.size() + next.size() + tail.size() > maxBodyBytes)
            break;
        body += next;
    }
    return body + tail;
}

struct Body {
    const char* name;
    const char* type;
    QByteArray bytes;
};

double medianMs(const Body& body, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const double start = cpuMs();
        const playlists::Read read =
            playlists::readPlaylist(body.bytes, body.type, QUrl("http://127.0.0.1/list"));
        times.push_back(cpuMs() - start);
        if (read.entries.size() > playlists::maxEntries)
            std::printf("more entries than the cap\n");
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf("--rounds");
    int rounds = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt()
                 : qEnvironmentVariableIsSet("BENCH_PLAYLIST_ROUNDS")
                     ? qEnvironmentVariableIntValue("BENCH_PLAYLIST_ROUNDS")
                     : 7;
    rounds = std::max(1, rounds);

    const auto number = [](int i) { return QByteArray::number(i); };
    const std::vector<Body> xspf = {
        {"well-formed, one track per station", "application/xspf+xml",
         filled(
             "<?xml version=\"1.0\"?><playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\">"
             "<trackList>",
             [&](int i) {
                 return "<track><title>Station " + number(i) +
                        "</title><location>http://127.0.0.1:8000/s" + number(i) +
                        ".mp3</location></track>\n";
             },
             "</trackList></playlist>")},
        {"<location>, 9000 blanks, x: repeated", "application/xspf+xml",
         filled({}, [](int) { return "<location>" + QByteArray(9000, ' ') + "x"; })},
        {"<title>, 9000 blanks, x: repeated", "application/xspf+xml",
         filled("<playlist><trackList><track>",
                [](int) { return "<title>" + QByteArray(9000, ' ') + "x"; })},
        {"<track> nested 30000 deep", "application/xspf+xml",
         filled("<playlist><trackList>", [](int) { return QByteArray("<track>"); })},
    };
    const std::vector<Body> asx = {
        {"well-formed, one entry per station", "video/x-ms-asf",
         filled(
             "<asx version=\"3.0\">",
             [&](int i) {
                 return "<entry><title>Station " + number(i) +
                        "</title><ref href=\"http://127.0.0.1:8000/s" + number(i) +
                        ".mp3\"/></entry>\n";
             },
             "</asx>")},
        {"<ref, 4000 blanks, x: repeated", "video/x-ms-asf",
         filled("<asx><entry>", [](int) { return "<ref" + QByteArray(4000, ' ') + "x"; })},
        {"<ref href=\", 9000 blanks: repeated", "video/x-ms-asf",
         filled("<asx><entry>", [](int) { return "<ref href=\"" + QByteArray(9000, ' '); })},
        {"<entry><ref href=\" unclosed: repeated", "video/x-ms-asf",
         filled("<asx>", [](int) { return QByteArray("<entry><ref href=\""); })},
        {"<entry> nested 37000 deep", "video/x-ms-asf",
         filled("<asx>", [](int) { return QByteArray("<entry>"); })},
        {"</entry> closing nothing: repeated", "video/x-ms-asf",
         filled("<asx>", [](int) { return QByteArray("</entry>"); })},
    };

    std::printf("playlist reading, 256 KiB bodies, median processor time of %d rounds\n", rounds);
    std::printf("%-44s %10s %9s %7s\n", "body", "ms", "ratio", "< 50ms");
    double worst = 0;
    for (const std::vector<Body>* format : {&xspf, &asx}) {
        const QByteArray label = format == &asx ? "ASX  " : "XSPF ";
        const double baseline = medianMs(format->front(), rounds);
        for (const Body& body : *format) {
            const double ms = &body == &format->front() ? baseline : medianMs(body, rounds);
            worst = std::max(worst, ms);
            std::printf("%-44s %10.2f %8.2fx %7s\n", (label + body.name).constData(), ms,
                        ms / baseline, ms < 50 ? "yes" : "no");
        }
    }
    std::printf("slowest body: %.2f ms (goal: under 50 ms)\n", worst);
    return 0;
}
