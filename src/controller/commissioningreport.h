#ifndef COMMISSIONINGREPORT_H
#define COMMISSIONINGREPORT_H

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVector>

// What Miralto did to devices since it started, one row per write (and per
// verification that no write of this run precedes), for File > Export Report.
class CommissioningReport : public QObject
{
    Q_OBJECT

public:
    struct Row
    {
        QDateTime time;
        QString mac;
        QString name;
        // The parameters as read from the device before the write; empty
        // when they were not read.
        QString ipBefore, maskBefore, gatewayBefore;
        // The parameters written, also when the device may have taken them
        // without confirming it; empty when the write was refused before
        // anything reached the device.
        QString ipWritten, maskWritten, gatewayWritten;
        QString verification;
        // Why the write failed; empty when the device took the parameters.
        QString failure;
    };

    explicit CommissioningReport(QObject *parent = nullptr);

    void addRow(const Row &row);
    const QVector<Row> &rows() const { return reportRows; }
    // Why the newest write to this device failed; empty when it succeeded or
    // there was none.
    QString latestFailureOf(const QString &mac) const;

    // The rows as CSV in UTF-8 (RFC 4180: comma, CR LF, quotes where needed)
    // under a header row. A cell that a spreadsheet would run as a formula
    // (one starting with =, +, -, @, a tab or a carriage return) gets a
    // leading apostrophe, so that the spreadsheet shows it as text.
    QByteArray toCsv() const;
    // Writes toCsv() to path, replacing the file only once the whole report
    // is written; false with the reason in problem when it cannot.
    bool save(const QString &path, QString *problem) const;

signals:
    // A write was recorded as the row at index (a verification of its own
    // is told by the Controller, not here).
    void sigRowAdded(int index);

public slots:
    // A device was checked after its reboot: the last successful write to it
    // that has no verification yet gets the result ("verified", else detail,
    // which tells the mismatch or why the device could not be checked);
    // without such a write a row of its own records it.
    void recordVerification(const QString &mac, bool matches, const QString &detail);

private:
    QVector<Row> reportRows;
};

#endif // COMMISSIONINGREPORT_H
