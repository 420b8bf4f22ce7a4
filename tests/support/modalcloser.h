#ifndef MODALCLOSER_H
#define MODALCLOSER_H

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Closes every modal dialog that opens while it exists, so that a test that
// triggers QMessageBox::exec() or a file dialog never hangs. It polls
// QApplication::activeModalWidget(), records a message box's text, lets the
// test look at the dialog (inspect), then accepts a message box and rejects
// any other dialog that inspect left open, except a progress dialog, which
// ends with its work (rejecting it would cancel the work). Tests compare texts() with what
// they expect, which also proves that the closer ran. A dialog is closed at
// the second poll that finds it, so a closer that polls slowly leaves the
// dialogs to a quicker one and catches only those that nobody answers.
class ModalCloser : public QObject
{
    Q_OBJECT

public:
    using Inspector = std::function<void(QWidget *dialog)>;

    explicit ModalCloser(Inspector inspect = Inspector(), int pollMs = 10);

    QStringList texts() const { return closedTexts; }
    int closedCount() const { return closed; }

private:
    void closeActiveModal();

    Inspector inspect;
    QTimer timer;
    QPointer<QWidget> seen;
    QStringList closedTexts;
    int closed = 0;
};

// What the technician does when a progress dialog whose label begins with
// labelStart shows: presses its Cancel button. Notes that it was pressed.
ModalCloser::Inspector cancellingProgress(const QString &labelStart, bool *cancelled);

#endif // MODALCLOSER_H
