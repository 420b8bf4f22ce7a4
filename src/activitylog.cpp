/*
 * Shows the session's events as table rows and exports them as tab-separated text. add appends a
 * row, toText builds the text from the rows, and save writes that text to a file. The widget's
 * rows are the only store, so a row taken out of the widget is missing from the export too.
 */
#include "activitylog.h"

#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const int outcomeColumnWidth = 200;

} // namespace

ActivityLog::ActivityLog(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderLabels({tr("Time"), tr("Device"), tr("Activity"), tr("Outcome")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setSectionResizeMode(TimeColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(DeviceColumn, QHeaderView::ResizeToContents);
    // A long message or reason must not push the other columns out of sight:
    // the technician widens a column, and the whole text shows as its tool tip.
    header()->setSectionResizeMode(ActivityColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(OutcomeColumn, QHeaderView::Interactive);
    header()->setStretchLastSection(false);
    setColumnWidth(OutcomeColumn, outcomeColumnWidth);
}

void ActivityLog::add(const QString &device, const QString &activity, const QString &outcome)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto *row = new QTreeWidgetItem(this);
    row->setText(TimeColumn, now.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    // The cell shows local time without a date; the full UTC time is kept beside it as data, and
    // toText reads it back from there.
    row->setData(TimeColumn, Qt::UserRole, now);
    row->setText(DeviceColumn, device);
    row->setText(ActivityColumn, activity);
    row->setToolTip(ActivityColumn, activity);
    row->setText(OutcomeColumn, outcome);
    row->setToolTip(OutcomeColumn, outcome);
    scrollToItem(row);
}

QByteArray ActivityLog::toText() const
{
    QByteArray text;
    for (int index = 0; index < topLevelItemCount(); ++index) {
        const QTreeWidgetItem *row = topLevelItem(index);
        QStringList fields {row->data(TimeColumn, Qt::UserRole).toDateTime().toString(Qt::ISODate)};
        // simplified() also turns tabs into blanks, so a field cannot split into two columns.
        for (int column : {DeviceColumn, ActivityColumn, OutcomeColumn})
            fields << row->text(column).simplified();
        text += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    return text;
}

bool ActivityLog::save(const QString &path, QString *problem) const
{
    QSaveFile file(path);
    // QSaveFile replaces the file at path only in commit(), so a failed open or write leaves an
    // earlier log there unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(toText()) < 0 || !file.commit()) {
        *problem = tr("The activity log could not be written to %1: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

QString ActivityLog::deviceNamedIn(const QString &text)
{
    // The word boundaries keep a match from starting or ending inside a longer run of letters or
    // digits. Without a match captured(0) is empty, and so is the result.
    static const QRegularExpression mac(QStringLiteral("\\b[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}\\b"));
    return mac.match(text).captured(0).toLower();
}
