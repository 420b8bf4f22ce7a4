#ifndef WINDUMP_H
#define WINDUMP_H

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <deque>

class QEventLoop;
class QFile;
class QProcess;

// Per-line diagnostics of the capture road ("[WINDUMP] Line", "Notify", ...):
// off by default, since formatting them costs more than the capture itself;
// QT_LOGGING_RULES="miralto.capture.lines.debug=true" turns them on.
Q_DECLARE_LOGGING_CATEGORY(captureLines)

// Drives the outside capture program on a thread of its own, assembles its
// output into whole lines and announces them to the owner in batches: one
// event for every read, however many lines it completed.
class Windump : public QThread
{
    Q_OBJECT

public:
    enum notifyMode { NOTIFY_ONCE = 0, NOTIFY_EACH_LINE = 1, NOTIFY_LINE_COUNT = 2 };

    // A capture line longer than this is no line a capture of ARP frames
    // prints: it is dropped, with a debug line.
    static constexpr int maxLineLength = 4096;
    // The line store keeps at most this many bytes of lines. With
    // NOTIFY_EACH_LINE the capture waits until its owner has taken lines;
    // otherwise further lines are counted but not kept.
    static constexpr int maxStoreBytes = 16 * 1024 * 1024;

    explicit Windump(QObject *parent = nullptr);
    ~Windump() override;

    bool setPath(const QString &folder);
    bool selectInterface(const QString &entry);
    bool isReady() const;
    bool startCapture(QFile *captureFile, const QString &filter, notifyMode mode);
    // Copies the line with that id (ids count the lines of the current capture
    // from 0) while it is kept in the store.
    bool getLine(int index, QByteArray *line);
    // Moves up to maximum of the oldest kept lines out of the store: the
    // owner of a long capture takes its lines, so that the store stays small.
    QList<QByteArray> takeLines(int maximum);

signals:
    void sigMessageToUpperLayer(int level, const QString &error);
    // NOTIFY_EACH_LINE: every line up to the one with this id is ready.
    void sigWindumpCaptureEvent(int eventId);
    // The capture ended without the owner stopping it: the capture program
    // could not be started or ended by itself (its reason was sent as an error).
    void sigWindumpCaptureStopped();

public slots:
    void stopCapture();

protected:
    void run() override;

private:
    friend class TestWindump;
    friend class WindumpFuzzProbe;

    // What startCapture() asked for; the capture thread takes a copy when the
    // capture begins, so the capture keeps them until it ends.
    struct CaptureSettings
    {
        QFile *file = nullptr;
        QString filter;
        notifyMode mode = NOTIFY_EACH_LINE;
    };

    bool startProcess();
    int readLines();
    void notify(bool reset);
    bool saveCapture();

    void captureUntilEnd();
    void beginCapture();
    void runCapture();
    void endByItself(const QString &reason);
    bool captureWanted() const;
    QString programPath() const;
    bool listInterfaces(QByteArray *listing) const;
    bool lookUpInterfaceNumber();
    bool waitForConfiguration();
    bool waitForRunningFlag();
    void readErrorOutput();
    // Cuts the capture program's output into lines and keeps them in the store.
    void storeLines(const QByteArray &chunk);
    QList<QByteArray> cutLines(const QByteArray &chunk);
    void extendUnfinishedLine(const char *piece, int size);
    void finishUnfinishedLine(QList<QByteArray> *complete);
    void keepLines(const QList<QByteArray> &complete);
    void storeUnfinishedLine();
    void wakeStoreWait();
    void closeProcess();
    int lineCount() const;
    bool shouldEnd() const { return exitRequested.load(); }

    std::atomic<bool> running {false};
    std::atomic<int> interfaceNumber {0};
    std::atomic<bool> exitRequested {false};

    // Guards the owner's settings (folder, pending capture settings) and is
    // the lock of the idle waits, so that a change wakes the capture thread.
    mutable QMutex settingsMutex;
    QWaitCondition settingsChanged;
    QString programFolder;
    // The name by which the capture program knows the chosen interface.
    QString interfaceCaptureName;
    CaptureSettings pending;
    // Counts the captures asked for: a stop and a new start before the
    // capture thread has noticed the stop still end the old capture.
    int captureRequests = 0;
    // The event loop of the running capture, woken by a stop.
    QEventLoop *captureLoop = nullptr;

    // Capture thread only: the running capture program and its settings.
    QProcess *process = nullptr;
    qint64 childPid = 0;
    CaptureSettings active;
    int activeRequest = 0;
    bool capturing = false;
    int lastNotified = -1;
    // The beginning of a line whose line feed has not arrived yet.
    QByteArray unfinishedLine;
    bool droppingLongLine = false;
    // The end of the capture program's error output, for the technician.
    QByteArray errorOutput;

    // One lock serialises the line store between the capture thread and the owner.
    mutable QMutex storeMutex;
    // Woken when the owner takes lines, and on a stop or the end of the wrapper.
    QWaitCondition storeDrained;
    // Appended at the back, taken from the front.
    std::deque<QByteArray> lines;
    int firstKeptId = 0;
    int linesOfCapture = 0;
    qint64 storedBytes = 0;
    qint64 storeLimit = maxStoreBytes;
    bool storeFullLogged = false;
};

#endif // WINDUMP_H
