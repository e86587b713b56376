// The baseline of the flood benchmark: a window and a bare QtDBus object with the media
// player's PlayPause and PlaybackStatus, doing nothing but flip a flag. A flood of it costs
// what QtDBus itself costs: reading, queueing, dispatching and answering each call.
//   mpris_bare_receiver   (on the session bus; owns org.mpris.MediaPlayer2.BareBaseline)
#include <QApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QLabel>
#include <cstdio>

class BarePlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
public:
    explicit BarePlayer(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    QString playbackStatus() const {
        return playing_ ? QStringLiteral("Playing") : QStringLiteral("Paused");
    }

public Q_SLOTS:
    void PlayPause() { playing_ = !playing_; }

private:
    bool playing_ = true;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("baseline"));
    window.resize(622, 300);
    window.show();
    QObject object;
    new BarePlayer(&object);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &object) ||
        !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.BareBaseline"))) {
        std::fprintf(stderr, "cannot register on the session bus\n");
        return 1;
    }
    return QApplication::exec();
}

#include "bare_receiver.moc"
