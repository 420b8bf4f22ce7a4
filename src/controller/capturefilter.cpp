/*
 * Reads config.xml from the current folder anew on each call, so an edited file counts from the
 * next call on. macFilter() gives the prefixes as a capture filter and reports rejected elements
 * through its signal; configMacPrefixes() is static and tells nobody about them.
 */
#include "capturefilter.h"

#include "macfilter.h"
#include "messages.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>

CaptureFilter::CaptureFilter(QObject *parent)
    : QObject(parent)
{ }

bool CaptureFilter::macFilter(QByteArray *filter)
{
    QFile config(QDir::current().filePath(QStringLiteral("config.xml")));
    if (!config.open(QIODevice::ReadOnly)) {
        qDebug() << "[CONTROLLER] config.xml not found";
        return false;
    }
    QList<QByteArray> leftOut;
    const QByteArray output = macFilterFromConfig(config.readAll(), &leftOut);
    if (!leftOut.isEmpty()) {
        QStringList texts;
        // Each element is cut to 40 bytes and its line breaks become blanks, so that a long or
        // broken element cannot swamp the warning.
        for (const QByteArray &element : qAsConst(leftOut))
            texts << QLatin1Char('"') + QString::fromUtf8(element.left(40)).simplified() + QLatin1Char('"');
        QString warning = tr("config.xml: these MAC prefix filters were left out: %1. A prefix is one to six pairs "
                             "of hexadecimal digits separated by colons, such as 00:11:22.")
                                  .arg(texts.join(QLatin1String(", ")));
        if (output.isEmpty())
            warning +=
                    QLatin1Char(' ') + tr("No prefix is left, so the scan lists every device that announces itself.");
        emit sigMessageToUpperLayer(MessageWarning, warning);
    }
    // Also reached without a warning, when the file has neither usable nor rejected elements.
    if (output.isEmpty())
        return false;
    *filter = output;
    qDebug() << "[CONTROLLER] Windump filter :" << output;
    return true;
}

QList<QByteArray> CaptureFilter::configMacPrefixes()
{
    QFile config(QDir::current().filePath(QStringLiteral("config.xml")));
    if (!config.open(QIODevice::ReadOnly))
        return {};
    return macPrefixesFromConfig(config.readAll());
}
