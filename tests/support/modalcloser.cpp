#include "modalcloser.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

ModalCloser::ModalCloser(Inspector inspect, int pollMs)
    : inspect(std::move(inspect))
{
    timer.setInterval(pollMs);
    connect(&timer, &QTimer::timeout, this, &ModalCloser::closeActiveModal);
    timer.start();
}

void ModalCloser::closeActiveModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        seen = nullptr;
        return;
    }
    // Only a dialog already open at the previous poll is closed, so a slow
    // closer never takes a dialog that a quick one is about to answer.
    if (modal != seen) {
        seen = modal;
        return;
    }
    seen = nullptr;
    ++closed;
    auto *box = qobject_cast<QMessageBox *>(modal);
    if (box)
        closedTexts << box->text();
    if (inspect)
        inspect(modal);
    if (box)
        box->accept();
    else if (qobject_cast<QProgressDialog *>(modal))
        return; // ends with its work; closing it would cancel that work
    else if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible())
        dialog->reject();
}

ModalCloser::Inspector cancellingProgress(const QString &labelStart, bool *cancelled)
{
    return [labelStart, cancelled](QWidget *dialog) {
        auto *progress = qobject_cast<QProgressDialog *>(dialog);
        if (progress && progress->labelText().startsWith(labelStart)) {
            if (auto *cancel = progress->findChild<QPushButton *>()) {
                *cancelled = true;
                cancel->click();
            }
        }
    };
}
