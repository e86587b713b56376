/*
 * Runs GstMediaPlayer by turning every user call and every report from the pipeline, resolver,
 * supervisor and recorder into a PlayerEvent posted to one queue. post drains the queue through
 * reducePlayer and hands each resulting action to carryOut, which drives the parts. Volume, mute
 * and levelling bypass the queue and go straight to the pipeline or leveller. announce and post
 * share deciding_ and announcePending_, so changed() fires once after the queue is empty rather
 * than in the middle of a decision.
 */
#include "platform/gst/gst_media_player.h"
#include "common/file_gate.h"
#include "platform/gst/stream_tap.h"

#include <algorithm>

namespace platform {

namespace {

using Event = PlayerEvent::Kind;
using Act = PlayerAction::Kind;

// Each helper builds an event of one kind with one payload field set and the rest left at
// PlayerEvent's defaults.
PlayerEvent withFailure(Event kind, Failure failure) {
    PlayerEvent e{kind};
    e.failure = std::move(failure);
    return e;
}

PlayerEvent withEntry(Event kind, const StreamEntry& entry) {
    PlayerEvent e{kind};
    e.entry = entry;
    return e;
}

PlayerEvent withCode(Event kind, int code) {
    PlayerEvent e{kind};
    e.code = code;
    return e;
}

} // namespace

// The parts' callbacks post events instead of acting, so their reports reach reducePlayer through
// the same queue. The exceptions are the resolver's everPlayed query and the supervisor's position
// query, which read state directly.
GstMediaPlayer::GstMediaPlayer(QString audioSinkDescription, QObject* parent)
    : MediaPlayer(parent),
      pipeline_(std::move(audioSinkDescription),
                {
                    [this](const PipelineError& error) {
                        // The fault carries the pipeline's HTTP status as it stands when the error
                        // is reported.
                        PlayerEvent e = withCode(Event::Fault, pipeline_.httpStatus());
                        e.error = error;
                        post(std::move(e));
                    },
                    [this] { post(Event::EndOfStream); },
                    [this](int percent) { post(withCode(Event::Buffering, percent)); },
                    [this] { post(Event::Playing); },
                    [this](const auto& title, const auto& station) {
                        PlayerEvent e{Event::Tags};
                        e.title = title;
                        e.station = station;
                        post(std::move(e));
                    },
                    [this] { post(Event::ClockLost); },
                }),
      resolver_(this, trust_,
                {
                    [this](const StreamEntry& entry) { post(withEntry(Event::EntryReady, entry)); },
                    [this](const Failure& failure) {
                        // resolver_.current() supplies the entry at the moment of the report,
                        // which is the one that failed.
                        PlayerEvent e = withEntry(Event::EntryFailed, resolver_.current());
                        e.failure = failure;
                        post(std::move(e));
                    },
                    [this](const StreamEntry& entry) { post(withEntry(Event::Fetching, entry)); },
                    [this] { post(Event::Exhausted); },
                    [this] { return state_.everPlayed; },
                }),
      supervisor_(
          this, trust_,
          {
              [this](int seconds) { post(withCode(Event::ReconnectCountdown, seconds)); },
              [this] { post(Event::ReconnectDue); },
              [this] {
                  PlayerEvent e{Event::StartOverdue};
                  // The flag passes the supervisor's diagnosisSilent() answer, read now, to the
                  // reducer.
                  e.flag = supervisor_.diagnosisSilent();
                  post(std::move(e));
              },
              [this] { return pipeline_.position(); },
              [this] { post(Event::Stalled); },
              [this](const QString& reason) {
                  post(withFailure(Event::ProbeFailed, {Failure::Cause::ProbeFailed, reason}));
              },
              [this](const QString& reason) {
                  post(withFailure(Event::CertificateRefused,
                                   {Failure::Cause::CertificateRefused, reason}));
              },
              [this](const net::HttpFetch::Result& result, const QUrl& url) {
                  PlayerEvent e{Event::Diagnosed};
                  e.text = url.host();
                  // Only a failed fetch carries a failure; any other outcome leaves it at
                  // Cause::None, with just the host in text.
                  if (result.outcome == net::HttpFetch::Outcome::Failed)
                      e.failure = classifyFetchFailure(
                          result.httpStatus, result.failure == net::HttpFetch::Failure::TooLarge,
                          result.why, result.transient, state_.everPlayed);
                  post(std::move(e));
              },
          }),
      recorder_(this, [this] { announce(); }) {
    // Every element the pipeline reports is offered to tapEncodedStream together with the
    // recorder's writer, captured once here.
    pipeline_.setElementWatcher(
        [writer = recorder_.writer()](auto* element) { tapEncodedStream(element, writer); });
}

GstMediaPlayer::~GstMediaPlayer() {
    closing_ = true; // nothing the parts report from here on is decided
    // The parts are halted in order: supervisor, then resolver, then pipeline.
    supervisor_.halt();
    resolver_.clear();
    pipeline_.reset();
}

void GstMediaPlayer::trustOnlyCertificatesIn(const QString& pemFile) {
    // Ignored once the pipeline exists, since the trust database has been handed to it by then.
    if (!pipeline_.created())
        trust_.trustOnly(pemFile);
}

void GstMediaPlayer::prepare(const QString& address) {
    if (!closing_)
        pipeline_.prepareInBackground(
            QUrl(address).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}

void GstMediaPlayer::setURL(const QString& url) {
    PlayerEvent e{Event::SetUrl};
    e.text = url;
    post(std::move(e));
}

void GstMediaPlayer::play() {
    post(Event::Play);
}

void GstMediaPlayer::pause() {
    post(Event::Pause);
}

void GstMediaPlayer::stop() {
    post(Event::Stop);
}

void GstMediaPlayer::startRecording(const RecordingRequest& request) {
    PlayerEvent e{Event::StartRecording};
    e.request = request;
    post(std::move(e));
}

void GstMediaPlayer::stopRecording() {
    post(Event::StopRecording);
}

void GstMediaPlayer::setLevelling(bool on, const QString& gainsFile) {
    levelling_.setEnabled(on, gainsFile);
}

void GstMediaPlayer::setMute(bool mute) {
    // An unchanged value neither touches the pipeline nor announces.
    if (mute == mute_)
        return;
    mute_ = mute;
    pipeline_.setVolume(volume_, mute_);
    announce();
}

void GstMediaPlayer::setVolume(int volume) {
    // Clamping comes before the comparison, so asking for 150 while at 100 changes nothing and
    // emits nothing.
    volume = std::clamp(volume, 0, 100);
    if (volume == volume_)
        return;
    volume_ = volume;
    pipeline_.setVolume(volume_, mute_);
    announce();
}

void GstMediaPlayer::post(PlayerEvent event) {
    if (closing_)
        return;
    queue_.push_back(std::move(event));
    // When carryOut posts during a decision, the event only joins the queue here; the outer call's
    // loop takes it after the current actions finish.
    if (deciding_)
        return; // decided in turn, once the one under way has been carried out
    deciding_ = true;
    // State and status are sampled before draining and compared after, so a play-then-fail run
    // that ends where it began emits no changed().
    const int stateBefore = playState();
    const QString statusBefore = status();
    while (!queue_.empty()) {
        PlayerEvent next = std::move(queue_.front());
        queue_.pop_front();
        PlayerStep step = reducePlayer(state_, next);
        state_ = std::move(step.state);
        for (const PlayerAction& action : step.actions)
            carryOut(action);
    }
    deciding_ = false;
    if (playState() != stateBefore || status() != statusBefore)
        announcePending_ = true;
    // std::exchange clears the flag before emitting, so one changed() covers both a visible change
    // and any announce() made while deciding.
    if (std::exchange(announcePending_, false))
        Q_EMIT changed();
}

void GstMediaPlayer::announce() {
    // During a decision the signal waits for post to emit it once the queue is empty.
    if (deciding_)
        announcePending_ = true;
    else
        Q_EMIT changed();
}

void GstMediaPlayer::carryOut(const PlayerAction& action) {
    switch (action.kind) {
    case Act::Halt:
        // The action's flag chooses whether a running diagnosis is kept or aborted; the resolver
        // and pipeline are reset either way.
        supervisor_.halt(action.flag ? ConnectionSupervisor::Diagnosis::Keep
                                     : ConnectionSupervisor::Diagnosis::Abort);
        resolver_.clear();
        pipeline_.reset();
        break;
    case Act::ForgetSeries:
        supervisor_.resetSeries();
        break;
    case Act::BeginAddress:
        resolver_.begin(action.entry.url);
        break;
    case Act::StartDeadline:
        supervisor_.startDeadline(resolveBudgetMs);
        break;
    case Act::StopDeadline:
        supervisor_.stopDeadline();
        break;
    case Act::NextEntry:
        resolver_.next();
        break;
    case Act::FetchEntry:
        resolver_.fetch(action.entry);
        break;
    case Act::LoadEntry:
        loadEntry(action.entry);
        break;
    case Act::StopPipeline:
        pipeline_.stop();
        break;
    case Act::PausePipeline:
        // A refused pause becomes a Refused event only when the action's flag asks for it, and the
        // event is queued behind the current decision.
        if (!pipeline_.pause() && action.flag)
            post(withFailure(Event::Refused, {Failure::Cause::CouldNotPause}));
        break;
    case Act::PlayPipeline:
        if (!pipeline_.play() && action.flag)
            post(withFailure(Event::Refused, {Failure::Cause::CouldNotResume}));
        break;
    case Act::ReselectClock:
        pipeline_.reselectClock();
        break;
    case Act::Diagnose:
        supervisor_.diagnose(action.entry.url);
        break;
    case Act::AbandonDiagnosis:
        supervisor_.abandonDiagnosis();
        break;
    case Act::ScheduleReconnect:
        supervisor_.scheduleReconnect();
        break;
    case Act::Watch:
        supervisor_.playing(action.flag);
        break;
    case Act::StopWatchdog:
        supervisor_.stopWatchdog();
        break;
    case Act::StartRecording:
        recorder_.start(action.request, {action.text, action.host, action.title});
        break;
    case Act::StopRecording:
        recorder_.stop();
        break;
    case Act::RecordingPlays:
        recorder_.streamPlaying();
        break;
    case Act::RecordingNamed:
        recorder_.streamNamed(action.text);
        break;
    case Act::RecordingTitled:
        recorder_.titled(action.text);
        break;
    }
}

void GstMediaPlayer::loadEntry(const StreamEntry& entry) {
    // The pipeline is made on the first entry; if that fails, the entry is never loaded.
    if (const std::optional<Failure> why = pipeline_.ensureCreated(trust_.database())) {
        post(withFailure(Event::PipelineUnavailable, *why));
        return;
    }
    // GStreamer opens a local file on this thread and would wait there for a named pipe's
    // writer for good: only a regular file goes to the pipeline.
    if (entry.url.isLocalFile()) {
        const common::FileBytes look =
            common::checkFile(entry.url.toLocalFile(), common::FileKind::SoundFile);
        // Missing gives FileNotFound, and any other unread state gives FileRefused with the
        // checker's reason.
        if (look.state != common::FileBytes::State::Read) {
            PlayerEvent e = withEntry(Event::EntryFailed, entry);
            e.failure = look.state == common::FileBytes::State::Missing
                            ? Failure{Failure::Cause::FileNotFound}
                            : Failure{Failure::Cause::FileRefused, look.why};
            post(std::move(e));
            return;
        }
    }
    pipeline_.load(entry.url);
    // The filter is chosen by state_.url, the address being played, not by this entry's URL.
    pipeline_.setAudioFilter(levelling_.filterFor(state_.url));
    // Tells the recorder a new stream is loading.
    recorder_.newLoad();
    // Only https entries get the supervisor's probe beside the stream.
    if (entry.url.scheme() == QLatin1String("https"))
        supervisor_.probe(entry.url);
    // A start refused at once becomes CouldNotOpen through the queue, not a direct failure.
    if (pipeline_.start() == PlaybinPipeline::Start::Refused)
        post(withFailure(Event::Refused, {Failure::Cause::CouldNotOpen}));
}

} // namespace platform
