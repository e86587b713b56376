// Test entry point for every test binary that creates widgets: runs offscreen unless the
// caller chose a platform (xvfb-run, a real display), then hands over to GoogleTest.
//
// Each test process is sealed from the machine's user: it gets a HOME and XDG folders of
// its own (removed when it ends), so that nothing a test does (a file dialog's history, a
// cache, a setting) lands in the real ones or reads what a person left there, no session
// bus found or started by itself, and no proxy settings, so that its traffic stays on
// loopback. Tests that start their own
// servers (PulseAudio, D-Bus, Xvfb) start them inside these folders. GStreamer's registry
// (what its plug-ins hold, made by scanning them all) is kept in the build folder and shared
// by every test, rather than made again in each private cache.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void sealFromTheMachine(const QTemporaryDir& home) {
    const QDir dir(home.path());
    const auto folder = [&dir](const char* name) {
        dir.mkpath(QLatin1String(name));
        return dir.filePath(QLatin1String(name)).toLocal8Bit();
    };
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folder(".config"));
    qputenv("XDG_DATA_HOME", folder(".local/share"));
    qputenv("XDG_STATE_HOME", folder(".local/state"));
    qputenv("XDG_CACHE_HOME", folder(".cache"));
    if (!qEnvironmentVariableIsSet("GST_REGISTRY_1_0"))
        qputenv("GST_REGISTRY_1_0", KORVANT_TEST_CACHE_DIR "/gstreamer-registry.bin");
    // The runtime folder must be the user's alone, or Qt and the sound server refuse it.
    const QByteArray runtime = folder("runtime");
    QFile::setPermissions(QString::fromLocal8Bit(runtime),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    // With no bus named, none is found in the private runtime folder and none is started on
    // demand. A bus that is named is a test script's own, started for the test it runs.
    if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy",
                             "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
}

} // namespace

int main(int argc, char** argv) {
    const QTemporaryDir home;
    if (!home.isValid())
        return 2;
    sealFromTheMachine(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
