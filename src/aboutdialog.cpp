// Work in progress: replaced by the real implementation.
#include "aboutdialog.h"
#include "ui_aboutdialog.h"
AboutDialog::AboutDialog(const QString &, QWidget *parent) : QDialog(parent), ui(new Ui::AboutDialog) { ui->setupUi(this); }
AboutDialog::~AboutDialog() { delete ui; }
void AboutDialog::on_pushButton_ok_clicked() { close(); }
