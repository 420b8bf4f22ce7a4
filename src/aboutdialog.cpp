#include "aboutdialog.h"
#include "ui_aboutdialog.h"

AboutDialog::AboutDialog(const QString &text, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    // setText lets Qt tell rich from plain text; the compiled-in texts are plain.
    ui->textBrowser_about->setText(text);
    ui->textBrowser_about->setStyleSheet(QStringLiteral("QTextBrowser { background-color: white;}"));
    setWindowTitle(tr("About", "About window title"));
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::on_pushButton_ok_clicked()
{
    close();
}
