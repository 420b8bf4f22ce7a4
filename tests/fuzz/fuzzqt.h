#ifndef FUZZQT_H
#define FUZZQT_H

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// What the harnesses of the Qt code share.

// The fuzzer's bytes, as the text or file content the code under test reads.
inline QByteArray fuzzBytes(const std::uint8_t *data, std::size_t size)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the fuzzer's bytes as text
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

// The application object (QApplication for code that builds windows) for the
// whole run: on the offscreen platform, its debug output dropped (every input
// would print lines). Never destroyed: Qt keeps its platform plugin and font
// caches until the process ends, which the leak check at exit would otherwise
// report.
template<typename Application> void startQuietApplication(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static const Application *const application = new Application(*argc, *argv);
    Q_UNUSED(application)
}

#endif // FUZZQT_H
