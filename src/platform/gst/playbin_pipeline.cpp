// GStreamer first: Qt's keyword macros must not meet GLib's headers.
#include <gio/gio.h>
#include <gst/audio/streamvolume.h>
#include <gst/gst.h>

#include "platform/gst/leading_silence.h"
#include "platform/gst/playbin_pipeline.h"
#include "platform/gst/playbin_setup.h"
#include "platform/gst/tag_text.h"

namespace platform {

namespace {

constexpr guint playFlagAudio = 0x2;
constexpr guint playFlagSoftVolume = 0x10;
// In-band titles come every so many bytes of audio (8 or 16 KiB in practice); a server that
// announces a tiny interval sends almost nothing but title blocks, and the buffer would
// never fill.
constexpr int minIcyMetaInterval = 256;
constexpr char refusedSourceMessage[] = "korvant-refused-source";
// How much of a stream is held before its sound starts, once its decoder is in place (the
// network buffer reports 100 % then; GStreamer's default is 2 s). A server's burst fills it
// at once; a station that sends at its own rate, with no burst, fills it in real time, so
// this is what the user waits beyond the first decodable audio (measured on loopback at
// 128 kbit/s: first sound 4.1 s after the request with 2 s, 0.7 s with this, 0.4 s with
// 0.1 s, none with a gap). A quarter second is left as the cushion for a real link's jitter.
constexpr gint64 startBufferNs = 250 * GST_MSECOND;

GstObject* asObject(GstElement* element) {
    return reinterpret_cast<GstObject*>(element);
}

QString errorText(GError* error) {
    return error != nullptr ? QString::fromUtf8(error->message) : QString();
}

PipelineErrorKind kindOf(GQuark domain, int code) {
    if ((domain == GST_CORE_ERROR && code == GST_CORE_ERROR_MISSING_PLUGIN) ||
        (domain == GST_STREAM_ERROR &&
         (code == GST_STREAM_ERROR_TYPE_NOT_FOUND || code == GST_STREAM_ERROR_CODEC_NOT_FOUND ||
          code == GST_STREAM_ERROR_WRONG_TYPE || code == GST_STREAM_ERROR_DEMUX)))
        return PipelineErrorKind::NotAudio;
    if (domain == GST_RESOURCE_ERROR && code == GST_RESOURCE_ERROR_NOT_FOUND)
        return PipelineErrorKind::ResourceNotFound;
    if (domain == GST_RESOURCE_ERROR && code == GST_RESOURCE_ERROR_OPEN_READ)
        return PipelineErrorKind::ResourceOpenRead;
    return PipelineErrorKind::Other;
}

// On the posting thread, before the bus watch reads the message.
GstBusSyncReply noteError(GstBus*, GstMessage* message, gpointer errorPosted) {
    if (message->type == GST_MESSAGE_ERROR)
        *static_cast<std::atomic<bool>*>(errorPosted) = true;
    return GST_BUS_PASS;
}

} // namespace

PlaybinPipeline::PlaybinPipeline(QString audioSinkDescription, Events events)
    : sinkDescription_(std::move(audioSinkDescription)), events_(std::move(events)) {}

PlaybinPipeline::~PlaybinPipeline() {
    if (preparing_.joinable())
        preparing_.join();
    release(prepared_);
    if (element_ == nullptr)
        return;
    gst_element_set_state(element_, GST_STATE_NULL);
    if (busWatch_ != 0)
        g_source_remove(busWatch_);
    gst_object_unref(element_);
}

void PlaybinPipeline::prepareInBackground(bool secure) {
    if (element_ != nullptr || preparing_.joinable())
        return;
    preparing_ = std::thread([this, secure, description = sinkDescription_] {
        Parts parts = makeParts(description);
        if (!parts.failure)
            loadStreamPlugins(secure);
        prepared_ = std::move(parts);
    });
}

std::optional<Failure> PlaybinPipeline::ensureCreated(GTlsDatabase* tlsDatabase) {
    if (element_ != nullptr)
        return std::nullopt;
    if (preparing_.joinable()) {
        preparing_.join();
        return adopt(std::exchange(prepared_, {}), tlsDatabase);
    }
    // Made without a hint (a play at start-up): the stream's plug-ins are loaded while it
    // connects, rather than before, since its first data is a round trip or more away.
    Parts parts = makeParts(sinkDescription_);
    if (!parts.failure)
        preparing_ = std::thread([] { loadStreamPlugins(false); });
    return adopt(std::move(parts), tlsDatabase);
}

PlaybinPipeline::Parts PlaybinPipeline::makeParts(const QString& sinkDescription) {
    Parts parts;
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        parts.failure = Failure{Failure::Cause::NoGStreamer, errorText(error)};
        g_clear_error(&error);
        return parts;
    }
    avoidLibavWhereNotNeeded();
    parts.playbin = gst_element_factory_make("playbin", "korvant-player");
    if (parts.playbin == nullptr) {
        parts.failure = Failure{Failure::Cause::NoPlaybin};
        return parts;
    }
    gst_object_ref_sink(parts.playbin);
    if (!sinkDescription.isEmpty()) {
        GstElement* sink =
            gst_parse_bin_from_description(sinkDescription.toUtf8().constData(), TRUE, &error);
        if (sink == nullptr) {
            const QString why = errorText(error);
            g_clear_error(&error);
            release(parts);
            parts.failure = Failure{Failure::Cause::OutputUnusable, why};
            return parts;
        }
        g_clear_error(&error); // a bin made with warnings is still usable
        parts.sink = static_cast<GstElement*>(gst_object_ref_sink(sink));
    } else {
        parts.sink = makePulseSink();
        parts.streamVolume = parts.sink != nullptr;
    }
    if (parts.sink != nullptr) {
        cleanTextTagsReaching(parts.sink);
        skipLeadingSilence(parts.sink);
    }
    return parts;
}

void PlaybinPipeline::release(Parts& parts) {
    if (parts.sink != nullptr) {
        gst_element_set_state(parts.sink, GST_STATE_NULL);
        gst_object_unref(parts.sink);
    }
    if (parts.playbin != nullptr)
        gst_object_unref(parts.playbin);
    parts = {};
}

std::optional<Failure> PlaybinPipeline::adopt(Parts parts, GTlsDatabase* tlsDatabase) {
    if (std::optional<Failure> failure = parts.failure) {
        release(parts);
        return failure;
    }
    GstElement* pipeline = parts.playbin;
    if (parts.sink != nullptr) {
        g_object_set(pipeline, "audio-sink", parts.sink, nullptr);
        gst_object_unref(parts.sink);
    }
    // With PulseAudio, volume and mute are the stream's own, so they apply at once rather
    // than after the sink's buffer; other outputs get a volume element in the pipeline.
    g_object_set(pipeline, "flags", playFlagAudio | (parts.streamVolume ? 0 : playFlagSoftVolume),
                 nullptr);
    g_object_set(pipeline, "buffer-duration", startBufferNs, nullptr);
    g_signal_connect_data(pipeline, "source-setup", reinterpret_cast<GCallback>(&onSourceSetup),
                          tlsDatabase, nullptr, GConnectFlags{});
    g_signal_connect_data(pipeline, "deep-element-added",
                          reinterpret_cast<GCallback>(&PlaybinPipeline::onElementAdded), this,
                          nullptr, GConnectFlags{});
    GstBus* bus = gst_element_get_bus(pipeline);
    busWatch_ = gst_bus_add_watch(bus, &PlaybinPipeline::busCallback, this);
    gst_bus_set_sync_handler(bus, &noteError, &errorPosted_, nullptr);
    gst_object_unref(bus);
    element_ = pipeline;
    applyVolume();
    return std::nullopt;
}

void PlaybinPipeline::load(const QUrl& url) {
    remoteEntry_ = !url.isLocalFile();
    httpStatus_ = -1;
    faulted_ = false;
    if (element_ == nullptr)
        return;
    stop();
    g_object_set(element_, "uri", url.toEncoded().constData(), nullptr);
}

void PlaybinPipeline::setAudioFilter(GstElement* filter) {
    if (filter != nullptr)
        gst_object_ref_sink(filter);
    if (element_ != nullptr)
        g_object_set(element_, "audio-filter", filter, nullptr);
    if (filter != nullptr)
        gst_object_unref(filter);
}

PlaybinPipeline::Start PlaybinPipeline::start() {
    if (element_ == nullptr)
        return Start::Refused;
    if (gst_element_set_state(element_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
        return Start::Started;
    // A refused state change has already posted its reason; the watch would only see it
    // after the bus is flushed, so it is read here.
    GstBus* bus = gst_element_get_bus(element_);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (message == nullptr)
        return Start::Refused;
    onError(message);
    gst_message_unref(message);
    return Start::FaultReported;
}

bool PlaybinPipeline::play() {
    return element_ != nullptr &&
           (errorPosted_ ||
            gst_element_set_state(element_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE);
}

bool PlaybinPipeline::pause() {
    return element_ != nullptr &&
           (errorPosted_ ||
            gst_element_set_state(element_, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE);
}

void PlaybinPipeline::stop() {
    if (element_ == nullptr)
        return;
    gst_element_set_state(element_, GST_STATE_NULL);
    errorPosted_ = false;
}

void PlaybinPipeline::reset() {
    stop();
    faulted_ = false;
}

void PlaybinPipeline::reselectClock() {
    if (element_ == nullptr || errorPosted_)
        return;
    gst_element_set_state(element_, GST_STATE_PAUSED);
    gst_element_set_state(element_, GST_STATE_PLAYING);
}

std::optional<qint64> PlaybinPipeline::position() const {
    gint64 position = -1;
    if (element_ == nullptr || !gst_element_query_position(element_, GST_FORMAT_TIME, &position))
        return std::nullopt;
    return position;
}

QStringList PlaybinPipeline::decoders() const {
    return decodersIn(element_);
}

void PlaybinPipeline::setVolume(int volume, bool mute) {
    volume_ = volume;
    mute_ = mute;
    applyVolume();
}

void PlaybinPipeline::applyVolume() {
    if (element_ == nullptr)
        return;
    gst_stream_volume_set_volume(reinterpret_cast<GstStreamVolume*>(element_),
                                 GST_STREAM_VOLUME_FORMAT_CUBIC, volume_ / 100.0);
    g_object_set(element_, "mute", gboolean(mute_), nullptr);
}

void PlaybinPipeline::report(const PipelineError& error) {
    if (faulted_)
        return;
    faulted_ = true;
    events_.fault(error);
}

void PlaybinPipeline::onElementAdded(GstElement* bin, GstElement*, GstElement* element,
                                     void* self) {
    // Runs on whichever thread adds the element, before it starts. A remote stream (an HLS
    // manifest, say) may name further addresses that demuxers open with sources of their
    // own; any of those that is not a network source is disarmed before it can open
    // anything, and the player is told to stop the stream.
    auto* pipeline = static_cast<PlaybinPipeline*>(self);
    if (pipeline->elementWatcher_)
        pipeline->elementWatcher_(element);
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory != nullptr &&
        g_strcmp0(gst_plugin_feature_get_name(reinterpret_cast<GstPluginFeature*>(factory)),
                  "icydemux") == 0)
        decodeIcyTitlesOurWay(element);
    if (!pipeline->remoteEntry_.load() || !GST_IS_URI_HANDLER(element))
        return;
    auto* handler = reinterpret_cast<GstURIHandler*>(element);
    if (gst_uri_handler_get_uri_type(handler) != GST_URI_SRC)
        return;
    gchar* uri = gst_uri_handler_get_uri(handler);
    gchar* scheme = uri != nullptr ? gst_uri_get_protocol(uri) : nullptr;
    const bool refused = scheme != nullptr && !isNetworkScheme(scheme);
    g_free(uri);
    if (refused) {
        auto* klass = G_OBJECT_GET_CLASS(element);
        if (g_object_class_find_property(klass, "location"))
            g_object_set(element, "location", nullptr, nullptr);
        gst_element_set_locked_state(element, TRUE);
        gst_element_post_message(
            bin, gst_message_new_application(asObject(element),
                                             gst_structure_new(refusedSourceMessage, "scheme",
                                                               G_TYPE_STRING, scheme, nullptr)));
    }
    g_free(scheme);
}

int PlaybinPipeline::busCallback(GstBus*, GstMessage* message, void* self) {
    static_cast<PlaybinPipeline*>(self)->onMessage(message);
    return G_SOURCE_CONTINUE;
}

void PlaybinPipeline::onMessage(GstMessage* message) {
    switch (message->type) {
    case GST_MESSAGE_ERROR:
        onError(message);
        break;
    case GST_MESSAGE_EOS:
        events_.endOfStream();
        break;
    case GST_MESSAGE_BUFFERING: {
        gint percent = 0;
        gst_message_parse_buffering(message, &percent);
        events_.buffering(percent);
        break;
    }
    case GST_MESSAGE_STATE_CHANGED: {
        if (message->src != asObject(element_))
            break;
        GstState newState = GST_STATE_VOID_PENDING;
        gst_message_parse_state_changed(message, nullptr, &newState, nullptr);
        if (newState == GST_STATE_PLAYING)
            events_.playing();
        break;
    }
    case GST_MESSAGE_TAG: {
        GstTagList* tags = nullptr;
        gst_message_parse_tag(message, &tags);
        std::optional<QString> title;
        std::optional<QString> station;
        gchar* text = nullptr;
        if (gst_tag_list_get_string(tags, GST_TAG_TITLE, &text)) {
            title = decodeTagText(QByteArray(text));
            g_free(text);
        }
        if (gst_tag_list_get_string(tags, GST_TAG_ORGANIZATION, &text)) {
            station = decodeTagText(QByteArray(text));
            g_free(text);
        }
        gst_tag_list_unref(tags);
        events_.tags(title, station);
        break;
    }
    case GST_MESSAGE_ELEMENT:
        onElementMessage(message);
        break;
    case GST_MESSAGE_APPLICATION: {
        const GstStructure* s = gst_message_get_structure(message);
        if (s != nullptr && gst_structure_has_name(s, refusedSourceMessage))
            report({PipelineErrorKind::LocalSourceRefused, {}, 0});
        break;
    }
    case GST_MESSAGE_CLOCK_LOST:
        events_.clockLost();
        break;
    case GST_MESSAGE_LATENCY:
        gst_bin_recalculate_latency(reinterpret_cast<GstBin*>(element_));
        break;
    default:
        break;
    }
}

void PlaybinPipeline::onElementMessage(GstMessage* message) {
    const GstStructure* s = gst_message_get_structure(message);
    guint code = 0;
    if (s == nullptr || !gst_structure_has_name(s, "http-headers") ||
        !gst_structure_get_uint(s, "http-status-code", &code))
        return;
    httpStatus_ = int(code);
    bool ok = false;
    const int interval = responseHeader(s, "icy-metaint").trimmed().toInt(&ok);
    if (ok && interval > 0 && interval < minIcyMetaInterval)
        report({PipelineErrorKind::TitlesTooOften, {}, interval});
}

void PlaybinPipeline::onError(GstMessage* message) {
    if (faulted_)
        return;
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    const PipelineError parsed{kindOf(error->domain, error->code), errorText(error)};
    g_clear_error(&error);
    g_free(debug);
    report(parsed);
}

} // namespace platform
