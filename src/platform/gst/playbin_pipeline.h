#pragma once

#include "platform/gst/failure_classifier.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

struct _GstBus;
struct _GstElement;
struct _GstMessage;
struct _GTlsDatabase;

namespace platform {

// A GStreamer playbin, audio only, and its bus: addresses in, one typed event per kind of
// bus message out. Made at the first load, never at construction, so that a program that
// plays nothing does not initialise GStreamer. All events arrive on the thread that owns
// the object (the GUI thread) through one bus watch.
//
// Of each load, only the first fault (an error, or a stream the pipeline refuses) is
// reported; the rest are its echoes. Going to NULL flushes the bus, so nothing of an
// earlier load is delivered after the next one. The pipeline decides nothing: what an event
// means is the player's business.
class PlaybinPipeline {
public:
    struct Events {
        std::function<void(const PipelineError&)> fault;
        std::function<void()> endOfStream;
        std::function<void(int percent)> buffering;
        // The pipeline reached PLAYING.
        std::function<void()> playing;
        // The tags present in one tag message.
        std::function<void(const std::optional<QString>& title,
                           const std::optional<QString>& station)>
            tags;
        std::function<void()> clockLost;
    };

    // audioSinkDescription: a gst-launch description of the audio output; empty means the
    // desktop's default.
    PlaybinPipeline(QString audioSinkDescription, Events events);
    PlaybinPipeline(const PlaybinPipeline&) = delete;
    PlaybinPipeline& operator=(const PlaybinPipeline&) = delete;
    ~PlaybinPipeline();

    // Called for every element added inside the pipeline, on whichever thread adds it,
    // before it starts. Set before the first load.
    void setElementWatcher(std::function<void(_GstElement*)> watcher) {
        elementWatcher_ = std::move(watcher);
    }

    bool created() const { return element_ != nullptr; }
    // Makes the pipeline if need be; why, when it cannot be made. tlsDatabase: see
    // TlsTrust::database(); it must outlive this. Takes over what prepareInBackground
    // made, waiting for it if it is still under way (it is the same work).
    std::optional<Failure> ensureCreated(_GTlsDatabase* tlsDatabase);
    // Starts the costly part of making the pipeline on a thread of its own: GStreamer
    // initialised, the plug-ins a stream needs loaded, the audio output opened (the sound
    // server connected). Returns at once; does nothing once made or while under way.
    // secure: the address in view is HTTPS, so TLS is loaded too.
    void prepareInBackground(bool secure);

    // From NULL, a new load: the address set, and whether the previous load failed
    // forgotten.
    void load(const QUrl& url);
    // After load(): the element the decoded sound passes before the output (null: none).
    // A floating reference is taken.
    void setAudioFilter(_GstElement* filter);
    enum class Start { Started, FaultReported, Refused };
    // Asks the load for PLAYING. A refusal whose reason the pipeline posted is reported
    // through Events::fault before this returns.
    Start start();
    // Ask for PLAYING or PAUSED; false when refused at once. Once the load has posted an
    // error that the bus watch has yet to read, they (and reselectClock) leave the pipeline
    // as it is: a state asked for then would set the failed source up afresh, and the
    // server would get a request more.
    bool play();
    bool pause();
    void stop(); // NULL: no data flows, and the bus is flushed
    // NULL, and the load forgotten.
    void reset();
    // Restarts the clock after the pipeline lost it.
    void reselectClock();

    // Of the current load: the HTTP status of its last response (0 = no connection, -1 =
    // none yet).
    int httpStatus() const { return httpStatus_; }
    std::optional<qint64> position() const;
    QStringList decoders() const;
    void setVolume(int volume, bool mute);

private:
    // What a pipeline is made of before it is taken over on the owning thread (each
    // element with a reference of its own), or why it could not be made.
    struct Parts {
        _GstElement* playbin = nullptr;
        _GstElement* sink = nullptr; // null: the pipeline's own choice of output
        bool streamVolume = false;   // the output has a volume of its own
        std::optional<Failure> failure;
    };
    // Any thread.
    static Parts makeParts(const QString& sinkDescription);
    static void release(Parts& parts);
    // The owning thread: the bus watch, the signals and the volume.
    std::optional<Failure> adopt(Parts parts, _GTlsDatabase* tlsDatabase);
    void report(const PipelineError& error);
    void applyVolume();
    static int busCallback(_GstBus* bus, _GstMessage* message, void* self);
    static void onElementAdded(_GstElement* bin, _GstElement* subBin, _GstElement* element,
                               void* self);
    void onMessage(_GstMessage* message);
    void onError(_GstMessage* message);
    void onElementMessage(_GstMessage* message);

    QString sinkDescription_;
    Events events_;
    std::function<void(_GstElement*)> elementWatcher_;
    _GstElement* element_ = nullptr;
    unsigned busWatch_ = 0;
    // The work on a thread of its own (the making on a hint, or the plug-ins' loading after
    // a making without one) and what it made, read once it is joined.
    std::thread preparing_;
    Parts prepared_;
    // Read by streaming threads: the entry being opened came from the network, so nothing
    // it leads to may read a local file.
    std::atomic<bool> remoteEntry_{false};
    bool faulted_ = false;
    // Set by the streaming thread that posts the load's error, before the bus watch reads
    // it; cleared when the pipeline goes to NULL, which flushes the bus.
    std::atomic<bool> errorPosted_{false};
    int httpStatus_ = -1;
    int volume_ = 50;
    bool mute_ = false;
};

} // namespace platform
