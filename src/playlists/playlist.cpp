#include "playlists/playlist.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace playlists {

namespace {

bool isNetworkScheme(const QString& scheme) {
    static const QStringList schemes{"http", "https", "rtsp", "rtsps", "mms", "mmsh", "mmst"};
    return schemes.contains(scheme);
}

// Lines of a text body: CR, LF or both end a line; NUL bytes end nothing and are dropped;
// lines longer than an entry can be are cut short (and then fail validation).
QStringList textLines(const QByteArray& body) {
    QStringList lines;
    QByteArray line;
    for (const char c : body) {
        if (c == '\r' || c == '\n') {
            if (!line.isEmpty())
                lines << QString::fromUtf8(line).trimmed();
            line.clear();
        } else if (c != '\0' && line.size() <= maxEntryLength) {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines << QString::fromUtf8(line).trimmed();
    return lines;
}

QString stripBom(const QString& text) {
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

QByteArray head(const QByteArray& body) {
    QByteArray start = body.left(512);
    start.replace('\0', ' ');
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    return start.trimmed().toLower();
}

class EntryList {
public:
    EntryList(const QUrl& base, bool relativeAllowed)
        : base_(base), relativeAllowed_(relativeAllowed), localBase_(base.isLocalFile()) {}

    // False when the text is not a usable entry (the cap on entries is not a refusal).
    bool add(const QString& text, const QString& title = {}) {
        const bool ok = accept(text.trimmed(), title);
        if (!ok)
            ++read_.refused;
        return ok;
    }
    // An entry the playlist names without giving it an address.
    void refuse() { ++read_.refused; }
    Read take() { return std::move(read_); }

private:
    bool accept(const QString& text, const QString& title) {
        if (read_.entries.size() >= maxEntries)
            return true;
        // A body of thousands of broken entries is not read address by address.
        if (text.isEmpty() || text.size() > maxEntryLength || ++examined_ > 16 * maxEntries)
            return false;
        QUrl url(text, QUrl::StrictMode);
        if (!url.isValid())
            return false;
        if (url.isRelative()) {
            if (!relativeAllowed_ || base_.isEmpty())
                return false;
            url = base_.resolved(url);
        }
        QString scheme = url.scheme().toLower();
        if (scheme == "icy" || scheme == "icyx") {
            url.setScheme("http");
            scheme = "http";
        }
        const bool ok =
            isNetworkScheme(scheme) ? !url.host().isEmpty() : (scheme == "file" && localBase_);
        if (ok)
            read_.entries.push_back({url, title.trimmed().left(maxEntryLength)});
        return ok;
    }

    QUrl base_;
    bool relativeAllowed_;
    bool localBase_;
    std::size_t examined_ = 0;
    Read read_;
};

Read parsePls(const QByteArray& body, const QUrl& base) {
    // FileN= keys in the order of N; entries without a usable number keep file order after.
    static const QRegularExpression key("^(file|title)(\\d{1,6})\\s*=(.*)$",
                                        QRegularExpression::CaseInsensitiveOption);
    std::multimap<int, QString> byNumber;
    std::map<int, QString> titles;
    for (const QString& line : textLines(body)) {
        const auto m = key.match(line);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(2).toInt();
        if (m.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
            byNumber.emplace(n, m.captured(3));
        else
            titles.emplace(n, m.captured(3));
    }
    EntryList list(base, true);
    for (const auto& [n, text] : byNumber)
        list.add(text, titles.count(n) != 0 ? titles.at(n) : QString());
    for (const auto& [n, title] : titles)
        if (byNumber.count(n) == 0)
            list.refuse();
    return list.take();
}

// The name of an #EXTINF line: what follows the first comma outside quoted attributes.
QString extinfTitle(const QString& line) {
    bool quoted = false;
    for (qsizetype i = 8; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ',' && !quoted)
            return line.mid(i + 1).trimmed();
    }
    return {};
}

// A known M3U keeps the entries it can use; a body of unknown kind counts as a plain list
// only when every line is a usable absolute address.
Read parseM3u(const QByteArray& body, const QUrl& base, bool known) {
    EntryList list(base, known);
    std::optional<QString> title; // from the #EXTINF line before the entry
    for (const QString& raw : textLines(body)) {
        const QString line = stripBom(raw);
        if (line.startsWith(QLatin1String("#EXTINF:"), Qt::CaseInsensitive)) {
            if (title)
                list.refuse();
            title = extinfTitle(line);
        } else if (line.startsWith('#') || (known && line.isEmpty())) {
            continue;
        } else if (!list.add(line, title.value_or(QString())) && !known) {
            return {};
        } else {
            title.reset();
        }
    }
    if (title)
        list.refuse();
    return list.take();
}

// An entry that may hold several addresses under one title (an XSPF track, an ASX entry),
// given to the list when it ends: each address with the entry's first title, or a refusal
// when it held none. Addresses outside any entry go to the list at once, untitled.
class EntryGroup {
public:
    explicit EntryGroup(EntryList& list) : list_(list) {}
    void open() {
        end();
        open_ = true;
    }
    void end() {
        if (open_ && addresses_.isEmpty())
            list_.refuse();
        for (const QString& address : addresses_)
            list_.add(address, title_);
        open_ = false;
        title_.clear();
        addresses_.clear();
    }
    void title(const QString& title) {
        if (open_ && title_.isEmpty())
            title_ = title;
    }
    void address(const QString& address) {
        if (open_)
            addresses_ << address;
        else
            list_.add(address);
    }

private:
    EntryList& list_;
    bool open_ = false;
    QString title_;
    QStringList addresses_;
};

// Playlists in the two XML dialects are often not well-formed: ASX tag names come in any
// case, addresses hold bare '&', elements are left open or closed in the wrong order,
// a tag is never finished. One pass in linear time makes such a body XML: tag names in
// lower case, every '&' that starts no entity of XML's own escaped, a '<' inside an
// attribute value escaped, an unfinished tag finished where the next one starts, end
// tags that close elements left open and none that closes nothing, unquoted attribute
// values quoted, characters XML refuses turned into spaces. QXmlStreamReader then reads
// it; a body it still cannot read is read on after the fault, a bounded number of times.
class XmlTidier {
public:
    explicit XmlTidier(const QString& in)
        : in_(in), d_(reinterpret_cast<const char16_t*>(in.utf16())) {
        out_.reserve(in.size() + in.size() / 8);
    }

    QString tidy() {
        while (i_ < in_.size()) {
            copyPlain(0);
            if (i_ == in_.size())
                break;
            if (d_[i_] == u'<')
                markup();
            else if (d_[i_] == u'&')
                entity();
            else
                character();
        }
        return std::move(out_);
    }

private:
    static bool isNameStart(QChar c) {
        return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
    }
    static bool isNameChar(QChar c) {
        return isNameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
    }
    static bool isXmlChar(uint c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    }
    // Whether the text character needs a look of its own: markup, an entity, something XML
    // refuses, half of a surrogate pair, or `stop` (a value's closing quote).
    static bool special(char16_t c, char16_t stop) {
        return c == u'<' || c == u'&' || c == stop || (c < 0x20 && !isXmlChar(c)) ||
               (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE;
    }

    // Copies the run of characters that need nothing done, up to one that does.
    void copyPlain(char16_t stop) {
        const qsizetype start = i_;
        while (i_ < in_.size() && !special(d_[i_], stop))
            ++i_;
        out_.append(QStringView(d_ + start, i_ - start));
    }

    // One character that copyPlain() stopped at and that is neither markup nor an entity:
    // a surrogate pair passes whole, anything XML refuses becomes a space.
    void character() {
        const char16_t c = d_[i_];
        if (QChar::isHighSurrogate(c) && i_ + 1 < in_.size() && QChar::isLowSurrogate(d_[i_ + 1])) {
            out_.append(QStringView(d_ + i_, 2));
            i_ += 2;
            return;
        }
        out_ += isXmlChar(c) && !QChar::isSurrogate(c) ? QChar(c) : QChar(u' ');
        ++i_;
    }

    // An entity of XML's own (&lt; &#233; ...) stays; any other '&' is a character.
    void entity() {
        qsizetype end = i_ + 1;
        while (end < in_.size() && end - i_ <= 10 && d_[end] != u';' && d_[end] != u'<')
            ++end;
        if (end < in_.size() && d_[end] == u';') {
            const QStringView name(d_ + i_ + 1, end - i_ - 1);
            bool known = name == u"lt" || name == u"gt" || name == u"amp" || name == u"quot" ||
                         name == u"apos";
            if (!known && name.startsWith(u'#')) {
                bool ok = false;
                const uint code = name.startsWith(u"#x") ? name.mid(2).toUInt(&ok, 16)
                                                         : name.mid(1).toUInt(&ok, 10);
                known = ok && isXmlChar(code);
            }
            if (known) {
                out_.append(QStringView(d_ + i_, end - i_ + 1));
                i_ = end + 1;
                return;
            }
        }
        out_ += QLatin1String("&amp;");
        ++i_;
    }

    // Copies markup that holds no elements (a comment, CDATA, a declaration, a processing
    // instruction) as it stands, up to its end.
    bool passThrough(QLatin1String start, QLatin1String end) {
        if (!QStringView(d_ + i_, in_.size() - i_).startsWith(start))
            return false;
        qsizetype stop = in_.indexOf(end, i_ + start.size());
        stop = stop < 0 ? in_.size() : stop + end.size();
        out_.append(QStringView(d_ + i_, stop - i_));
        i_ = stop;
        return true;
    }

    void markup() {
        const char16_t next = i_ + 1 < in_.size() ? d_[i_ + 1] : u'\0';
        if ((next == u'!' || next == u'?') &&
            (passThrough(QLatin1String("<!--"), QLatin1String("-->")) ||
             passThrough(QLatin1String("<![CDATA["), QLatin1String("]]>")) ||
             passThrough(QLatin1String("<!"), QLatin1String(">")) ||
             passThrough(QLatin1String("<?"), QLatin1String("?>"))))
            return;
        const bool closing = next == u'/';
        qsizetype at = i_ + (closing ? 2 : 1);
        if (at >= in_.size() || !isNameStart(QChar(d_[at]))) {
            out_ += QLatin1String("&lt;"); // a '<' in text
            ++i_;
            return;
        }
        const qsizetype nameStart = at;
        while (at < in_.size() && isNameChar(QChar(d_[at])))
            ++at;
        const QStringView name(d_ + nameStart, at - nameStart);
        i_ = at;
        if (closing)
            endTag(name);
        else
            startTag(name);
    }

    // The name of an open element, as written (in lower case) into the output.
    QStringView openName(const std::pair<qsizetype, qsizetype>& at) const {
        return QStringView(out_).mid(at.first, at.second);
    }

    void endTag(QStringView name) {
        const qsizetype close = in_.indexOf(QLatin1Char('>'), i_);
        i_ = close < 0 ? in_.size() : close + 1;
        // An end tag closes the nearest open element of its name and any left open inside
        // it; one that closes nothing open (looked for this deep) is dropped.
        constexpr std::size_t kDeepest = 64;
        std::size_t depth = 0;
        while (depth < std::min(stack_.size(), kDeepest) &&
               openName(stack_[stack_.size() - 1 - depth]).compare(name, Qt::CaseInsensitive) != 0)
            ++depth;
        if (depth == std::min(stack_.size(), kDeepest))
            return;
        for (std::size_t closed = 0; closed <= depth; ++closed) {
            const auto [at, length] = stack_.back();
            stack_.pop_back();
            out_.reserve(out_.size() + length + 3); // the name is copied from out_ itself
            out_ += QLatin1String("</");
            out_.append(QStringView(out_).mid(at, length));
            out_ += QLatin1Char('>');
        }
    }

    void startTag(QStringView name) {
        out_ += QLatin1Char('<');
        const std::pair<qsizetype, qsizetype> written{out_.size(), name.size()};
        out_.append(name);
        QChar* letters = out_.data() + written.first;
        for (qsizetype k = 0; k < written.second; ++k)
            letters[k] = letters[k].toLower();
        char16_t quote = 0;
        char16_t last = 0; // the last character of the tag outside quotes, to see "/>"
        while (i_ < in_.size()) {
            if (quote != 0) {
                copyPlain(quote);
                if (i_ == in_.size())
                    break;
                if (d_[i_] == quote) {
                    out_ += QChar(quote);
                    quote = 0;
                    ++i_;
                } else {
                    valueCharacter();
                }
                continue;
            }
            const char16_t c = d_[i_];
            if (c == u'>') {
                ++i_;
                break;
            }
            if (c == u'<')
                break; // an unfinished tag ends where the next one starts
            if (c == u'"' || c == u'\'') {
                quote = c;
                out_ += QChar(c);
                ++i_;
            } else if (c == u'=') {
                out_ += QChar(c);
                ++i_;
                unquotedValue();
            } else if (c == u'&') {
                entity();
            } else {
                character();
            }
            if (!QChar::isSpace(c))
                last = c;
        }
        if (quote != 0)
            out_ += QChar(quote); // the body ended inside a value
        else if (last != u'/')
            stack_.push_back(written);
        out_ += QLatin1Char('>');
    }

    // href=http://... : the value up to a blank or the tag's end, in quotes.
    void unquotedValue() {
        qsizetype at = i_;
        while (at < in_.size() && QChar::isSpace(d_[at]))
            ++at;
        if (at >= in_.size() || d_[at] == u'"' || d_[at] == u'\'')
            return;
        i_ = at;
        out_ += QLatin1Char('"');
        while (i_ < in_.size() && !QChar::isSpace(d_[i_]) && d_[i_] != u'>' && d_[i_] != u'<')
            valueCharacter();
        out_ += QLatin1Char('"');
    }

    // One character of an attribute value: a '<' (which XML refuses there) and a double
    // quote (which would end an unquoted value once quoted) escaped, an '&' as in text.
    void valueCharacter() {
        const char16_t c = d_[i_];
        if (c == u'<' || c == u'"') {
            out_ += c == u'<' ? QLatin1String("&lt;") : QLatin1String("&quot;");
            ++i_;
        } else if (c == u'&') {
            entity();
        } else {
            character();
        }
    }

    const QString& in_;
    const char16_t* d_;
    QString out_;
    qsizetype i_ = 0;
    // The elements open here, innermost last: where their names stand in out_.
    std::vector<std::pair<qsizetype, qsizetype>> stack_;
};

// Reads the elements of an XML playlist in document order, calling `element(start, name,
// reader)` at each start and end of an element and `text(characters)` for text, CDATA
// included. Element names come in lower case, without a namespace prefix.
template <typename Element, typename Text>
void readXml(const QByteArray& body, Element element, Text text) {
    QByteArray clean = body;
    clean.replace('\0', ' ');
    const QString tidy = XmlTidier(QString::fromUtf8(clean)).tidy();
    // Where a fault stops the reader, reading goes on at the next tag, in a document of
    // its own; a body of faults is given up on after a few.
    constexpr int kMaxResumes = 16;
    const QString wrapper = QStringLiteral("<korvant-resumed>");
    qsizetype from = 0;
    for (int resumes = 0; resumes <= kMaxResumes && from >= 0 && from < tidy.size(); ++resumes) {
        const QString prefix = resumes == 0 ? QString() : wrapper;
        QXmlStreamReader xml(prefix + tidy.mid(from));
        xml.setNamespaceProcessing(false);
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::EndElement) {
                QStringView name = xml.qualifiedName();
                name = name.mid(name.lastIndexOf(u':') + 1);
                if (name != QStringView(wrapper).mid(1, wrapper.size() - 2))
                    element(token == QXmlStreamReader::StartElement, name, xml);
            } else if (token == QXmlStreamReader::Characters) {
                text(xml.text());
            }
        }
        if (!xml.hasError() || xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            return;
        const qsizetype fault =
            from + std::max<qsizetype>(xml.characterOffset() - prefix.size(), 1);
        from = tidy.indexOf(QLatin1Char('<'), std::max(fault, from + 1));
    }
}

// The text of an element that holds an address or a title: what stands between its start
// and the next tag, so that an unclosed <title> takes no address with it.
class ElementText {
public:
    enum Kind { None, Title, Location };
    void start(Kind kind) {
        kind_ = kind;
        text_.resize(0);
    }
    void add(QStringView text) {
        if (kind_ != None && text_.size() <= maxEntryLength)
            text_ += text;
    }
    // The kind of element being read, which ends here, and its text.
    Kind take(QString& text) {
        const Kind kind = std::exchange(kind_, None);
        if (kind != None)
            text = text_.trimmed();
        return kind;
    }

private:
    Kind kind_ = None;
    QString text_;
};

QString attribute(const QXmlStreamReader& xml, QLatin1String name) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.qualifiedName().compare(name, Qt::CaseInsensitive) == 0)
            return a.value().toString();
    return {};
}

// What tells one XML dialect from the other: the element that groups the addresses of one
// title, and where an address stands.
struct XmlDialect {
    QStringView group;          // <entry> (ASX), <track> (XSPF)
    QStringView addressElement; // an element whose text is an address: <location> (XSPF)
    bool refs;                  // addresses in the href of <ref> and <entryref> (ASX)
};

// Every address in document order, each with the first <title> of the group it stands in;
// the list's own title names nothing.
Read readXmlPlaylist(const QByteArray& body, const QUrl& base, const XmlDialect& dialect) {
    EntryList list(base, true);
    EntryGroup group(list);
    ElementText element;
    const auto endElement = [&] {
        QString text;
        const ElementText::Kind kind = element.take(text);
        if (kind == ElementText::Title)
            group.title(text);
        else if (kind == ElementText::Location)
            group.address(text);
    };
    readXml(
        body,
        [&](bool start, QStringView name, const QXmlStreamReader& xml) {
            endElement();
            if (name == dialect.group) {
                if (start)
                    group.open();
                else
                    group.end();
            } else if (!start) {
                return;
            } else if (dialect.refs && (name == u"ref" || name == u"entryref")) {
                group.address(attribute(xml, QLatin1String("href")));
            } else if (name == u"title") {
                element.start(ElementText::Title);
            } else if (name == dialect.addressElement) {
                element.start(ElementText::Location);
            }
        },
        [&](QStringView text) { element.add(text); });
    endElement();
    group.end();
    return list.take();
}

Read parseAsx(const QByteArray& body, const QUrl& base) {
    return readXmlPlaylist(body, base, {u"entry", {}, true});
}

Read parseXspf(const QByteArray& body, const QUrl& base) {
    return readXmlPlaylist(body, base, {u"track", u"location", false});
}

} // namespace

Address resolveAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {{}, QStringLiteral("No address to play")};
    if (trimmed.startsWith('/')) {
        // An absolute local path. "//host/share" would name a network host, not a file.
        const QUrl file = QUrl::fromLocalFile(trimmed);
        if (trimmed.startsWith(QLatin1String("//")) || !file.isValid() || !file.host().isEmpty())
            return {{}, QStringLiteral("Not a valid stream address")};
        return {file, {}};
    }
    QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty() || scheme.size() == 1) // "c:" is a drive letter
        return {{}, QStringLiteral("Not a valid stream address")};
    if (scheme == "icy" || scheme == "icyx")
        url.setScheme("http");
    else if (scheme == "file") {
        if (url.toLocalFile().isEmpty())
            return {{}, QStringLiteral("Not a valid stream address")};
        return {url, {}};
    } else if (!isNetworkScheme(scheme))
        return {{}, QStringLiteral("Unsupported address type \"%1\"").arg(scheme.left(20))};
    if (url.host().isEmpty())
        return {{}, QStringLiteral("Not a valid stream address")};
    return {url, {}};
}

Kind kindFromName(const QUrl& url) {
    const QString name = url.path().section('/', -1).toLower();
    if (name.endsWith(".pls"))
        return Kind::Pls;
    if (name.endsWith(".m3u"))
        return Kind::M3u;
    if (name.endsWith(".asx") || name.endsWith(".wax") || name.endsWith(".wvx"))
        return Kind::Asx;
    if (name.endsWith(".xspf"))
        return Kind::Xspf;
    return Kind::None;
}

Kind kindFromContentType(const QString& contentType) {
    const QString type = contentType.section(';', 0, 0).trimmed().toLower();
    if (type == "audio/x-scpls" || type == "audio/scpls" || type == "application/pls+xml" ||
        type == "application/pls")
        return Kind::Pls;
    if (type == "audio/x-mpegurl" || type == "audio/mpegurl" || type == "application/x-mpegurl" ||
        type == "application/vnd.apple.mpegurl")
        return Kind::M3u;
    if (type == "video/x-ms-asf" || type == "video/x-ms-asx" || type == "audio/x-ms-wax" ||
        type == "video/x-ms-wvx" || type == "audio/x-ms-asx")
        return Kind::Asx;
    if (type == "application/xspf+xml")
        return Kind::Xspf;
    return Kind::None;
}

Kind kindFromContent(const QByteArray& body) {
    const QByteArray start = head(body);
    if (start.startsWith("[playlist]"))
        return Kind::Pls;
    if (start.startsWith("#extm3u"))
        return Kind::M3u;
    if (start.startsWith("<asx") || (start.startsWith("<?xml") && start.contains("<asx")))
        return Kind::Asx;
    if (start.contains("<playlist") && start.contains("xspf"))
        return Kind::Xspf;
    return Kind::None;
}

bool isHls(const QByteArray& body) {
    return head(body).startsWith("#extm3u") &&
           (body.contains("#EXT-X-TARGETDURATION") || body.contains("#EXT-X-STREAM-INF") ||
            body.contains("#EXT-X-MEDIA-SEQUENCE"));
}

Read readPlaylist(const QByteArray& body, const QString& contentType, const QUrl& base) {
    const QByteArray capped = body.left(maxBodyBytes);
    const QString type = contentType.section(';', 0, 0).trimmed().toLower();
    if (type == "text/html" || type == "application/xhtml+xml")
        return {};
    Kind kind = kindFromContentType(contentType);
    if (kind == Kind::None)
        kind = kindFromContent(capped);
    if (kind == Kind::None)
        kind = kindFromName(base);
    switch (kind) {
    case Kind::Pls:
        return parsePls(capped, base);
    case Kind::M3u:
        return parseM3u(capped, base, true);
    case Kind::Asx:
        return parseAsx(capped, base);
    case Kind::Xspf:
        return parseXspf(capped, base);
    case Kind::None:
        break;
    }
    return parseM3u(capped, base, false);
}

std::vector<QUrl> parsePlaylist(const QByteArray& body, const QString& contentType,
                                const QUrl& base) {
    std::vector<QUrl> urls;
    for (Entry& entry : readPlaylist(body, contentType, base).entries)
        urls.push_back(std::move(entry.url));
    return urls;
}

} // namespace playlists
