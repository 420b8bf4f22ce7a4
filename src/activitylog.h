#ifndef ACTIVITYLOG_H
#define ACTIVITYLOG_H

#include <QByteArray>
#include <QString>
#include <QTreeWidget>

// What was done in this session, oldest first: one row per read, write, check
// after a reboot and message, with its time, device and outcome. Kept until
// the program ends, beside the message boxes, which are gone once closed.
class ActivityLog : public QTreeWidget
{
    Q_OBJECT

public:
    explicit ActivityLog(QWidget *parent = nullptr);

    // device is a MAC text or empty; outcome "done", a verdict or a reason.
    void add(const QString &device, const QString &activity, const QString &outcome);
    // One line per row, its fields separated by tabs: the time in UTC
    // (ISO 8601), device, activity and outcome; line breaks inside a field
    // become blanks.
    QByteArray toText() const;
    // Writes toText() to path; false with the reason in problem when it cannot.
    bool save(const QString &path, QString *problem) const;
    // The first MAC text in a message, empty when it names none.
    static QString deviceNamedIn(const QString &text);

private:
    enum Column { TimeColumn, DeviceColumn, ActivityColumn, OutcomeColumn };
};

#endif // ACTIVITYLOG_H
