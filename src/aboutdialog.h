#ifndef ABOUTDIALOG_H
#define ABOUTDIALOG_H

#include <QDialog>

namespace Ui {
class AboutDialog;
}

// Shows one about or licence text; non-modal, hidden (not deleted) by OK.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(const QString &text, QWidget *parent);
    ~AboutDialog() override;

private slots:
    void on_pushButton_ok_clicked();

private:
    Ui::AboutDialog *ui;
};

#endif // ABOUTDIALOG_H
