#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QByteArray>
#include <memory>
#include <vector>

class QImage;
class QWidget;

namespace testkit {

// Gives one test a private home, config, data, cache and runtime folder and points the
// app-support folder there; everything is restored and removed when it dies, and the
// preference store (SpUtil) opened in it is dropped.
class ScopedTestDirs {
public:
    ScopedTestDirs();
    ~ScopedTestDirs();
    ScopedTestDirs(const ScopedTestDirs&) = delete;
    ScopedTestDirs& operator=(const ScopedTestDirs&) = delete;

    [[nodiscard]] QString root() const;
    [[nodiscard]] QString home() const;
    [[nodiscard]] QString supportDir() const;
    [[nodiscard]] QString cacheDir() const;
    // Mode 0700, as the runtime folder must be: a child app given it as XDG_RUNTIME_DIR keeps
    // its single-instance channel here, apart from an app the user runs.
    [[nodiscard]] QString runtimeDir() const;

private:
    QTemporaryDir m_dir;
    struct Saved { QByteArray name; QByteArray value; bool had; };
    std::vector<Saved> m_saved;
    void setEnv(const char* name, const QString& value);
};

// Pins TZ for the life of the object ("Asia/Shanghai", "UTC", "America/New_York").
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();
private:
    QByteArray m_old;
    bool m_had;
};

// Sets (or, with a null value, removes) one environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_had;
};

// Points every service address of the app (HTTP and sockets) at a closed local port for
// the life of the object, so whatever a screen fetches fails at once and nothing leaves
// the machine; the old values come back afterwards.
class ScopedOfflineServices {
public:
    ScopedOfflineServices();
    ~ScopedOfflineServices();
    ScopedOfflineServices(const ScopedOfflineServices&) = delete;
    ScopedOfflineServices& operator=(const ScopedOfflineServices&) = delete;

private:
    struct Saved { QByteArray name; QByteArray value; bool had; };
    std::vector<Saved> m_saved;
};

// Renders a widget offscreen to <build>/snapshots/<name>.png and returns the path.
QString saveSnapshot(QWidget* widget, const QString& name);
// The same, returning the picture, for the test to check what it shows (snapshotcheck.h).
QImage grabSnapshot(QWidget* widget, const QString& name);
// Writes a picture drawn without a widget (a composed image) the same way.
QString saveSnapshot(const QImage& image, const QString& name);

// Path of a fixture file next to the test sources: tests/<rel>.
QString fixturePath(const QString& rel);

// Path of the simulator executable built with the tests.
QString simulatorBinary();

} // namespace testkit
